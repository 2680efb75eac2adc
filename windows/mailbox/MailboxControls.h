#pragma once
// The resources of the mailbox window: dialog 502's controls, its command
// ids (menu 523, toolbar, accelerators 533, the list's popup menu 5230)
// and its icons.

#include <cstdint>
#include "engine/MailCommands.h"

class Dialog;
class Toolbar;

namespace MailboxControl {
constexpr int Dialog = 502;
constexpr int Accelerators = 533;
constexpr int PopupMenu = 5230;     // submenu 0: "Messaggio"
constexpr int ToolbarImages = 5231;
constexpr int Log = 1502;
constexpr int List = 1503;
constexpr int Preview = 1505;
constexpr int Connection = 1524;
constexpr int FixedFont = 1536;
constexpr int Folders = 1537;
constexpr int WithBody = 1538;      // "Anteprima"
constexpr int WithHeader = 1540;    // "Dettagli"
constexpr int LogLabel = 1541;
constexpr int Toolbar = 1550;
}

namespace MailboxCommand {
constexpr int NewMessage = 40573;
constexpr int Open = 502;
constexpr int OpenExternally = 40610;
constexpr int Reply = 1514;
constexpr int ReplyAll = 40539;
constexpr int Forward = 40552;
constexpr int Close = 1506;
constexpr int Delete = 1512;
constexpr int Empty = 40562;
constexpr int Find = 40606;
constexpr int FindNext = 40607;
constexpr int ReadAll = 40538;
constexpr int ReadLast = 40537;
constexpr int MarkRead = 40536;
constexpr int Stop = 1507;
constexpr int Refresh = 1504;
constexpr int Font = 40604;
constexpr int Connect = 1516;
constexpr int Disconnect = 1517;
constexpr int MoveAll = 40569;
constexpr int CopyAll = 40567;
constexpr int CopyTo = 1539;
constexpr int MoveTo = 40559;
}

namespace MailboxIcon {
constexpr int Pop3 = 525;
constexpr int Newsgroup = 534;
constexpr int Folder = 535;
constexpr int Trash = 540;
}

// Posted to the main window when the window ends, so that the mailbox's
// row shows the counts folded back (wParam the Mailbox entry, lParam 0).
constexpr uint32_t kRedrawMailboxRow = MainNotify::FolderWritten;

// The toolbar: new, open, find | delete, empty | reply, reply all, forward |
// update, mark read | connect, disconnect | stop.
void buildToolbar(Dialog& window, Toolbar& toolbar);
