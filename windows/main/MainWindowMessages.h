#pragma once
// What workers, agents and mailbox windows post to the main window, and the
// main window's command ids (menu 508, popup 509, toolbar, accelerators 514).

#include <cstdint>
#include "base/WindowMessages.h"
#include "engine/MailCommands.h"

namespace MainMessage {
constexpr uint32_t RedrawRow = WM_USER + 1;        // wParam Mailbox*
constexpr uint32_t CheckRequest = WM_USER + 2;     // wParam Mailbox*: check without announcing folders
constexpr uint32_t OpenRow = WM_USER + 3;          // wParam row number
constexpr uint32_t FolderWritten = MainNotify::FolderWritten;  // wParam Mailbox* folder, lParam n
constexpr uint32_t Sending = MainNotify::MessageSent;          // wParam Mailbox*
constexpr uint32_t Downloading = MainNotify::MarkedRead;       // wParam Mailbox*
constexpr uint32_t RunningChecks = WM_USER + 7;    // wParam +1, -1 (as intptr_t) or 0
// The main window's own: an agent asks for the automatic download of its
// mailbox (wParam row number), run on the main window's thread.
constexpr uint32_t DownloadRow = WM_USER + 20;
}

// RunningChecks parameters.
namespace RunningChecks {
constexpr intptr_t Started = 1;
constexpr intptr_t Ended = -1;
constexpr intptr_t Reset = 0;
}

namespace MainCommand {
constexpr int NewMail = 40573;
constexpr int NewNews = 40609;
constexpr int OpenMailbox = 40509;
constexpr int SendOutbox = 40577;
constexpr int SendOutboxWithProvider = 40586;
constexpr int Empty = 40608;
constexpr int Active = 40592;
constexpr int Exit = 1506;
constexpr int UpdateAll = 1504;
constexpr int StopAll = 1507;
constexpr int UpdateSelected = 40556;
constexpr int ReadAll = 40538;
constexpr int ReadLast = 40537;
constexpr int MarkRead = 40536;
constexpr int Chat = 1518;
constexpr int Mailboxes = 1501;
constexpr int AddressBook = 40504;
constexpr int Signatures = 40505;
constexpr int Font = 40604;
constexpr int ChatSettings = 40549;
constexpr int Options = 40550;
constexpr int Help = 40611;
constexpr int About = 1515;
constexpr int ShowHide = 40503;
}

// Resources of the main window.
namespace MainResource {
constexpr int Dialog = 515;
constexpr int Menu = 508;
constexpr int Popups = 509;
constexpr int Accelerators = 514;
constexpr int ToolbarBitmap = 515;
constexpr int RowIcons = 529;
constexpr int ListControl = 1201;
constexpr int BusyIcon = 1202;
constexpr int StatusLabel = 1203;
constexpr int ToolbarControl = 1204;
constexpr int IconActive = 101;
constexpr int IconBlink = 527;
constexpr int IconInactive = 537;
constexpr int PopupTraybar = 0;
constexpr int PopupMain = 2;
}
