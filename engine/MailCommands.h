#pragma once
// The numbered commands a mailbox window posts to its session worker, and
// the notifications the worker posts back to the window and to the main
// window. Parameters handed over in a message belong to the receiver.

#include <cstdint>
#include "base/WindowMessages.h"

namespace MailCommand {
constexpr uint32_t Connect = WM_USER + 1;
constexpr uint32_t Disconnect = WM_USER + 2;
constexpr uint32_t Check = WM_USER + 3;
constexpr uint32_t Preview = WM_USER + 4;        // wParam n, lParam PreviewFlags
constexpr uint32_t Open = WM_USER + 5;           // wParam n
constexpr uint32_t OpenAs = WM_USER + 6;         // wParam n, lParam OpenRequest*
constexpr uint32_t Forward = WM_USER + 7;        // wParam n
constexpr uint32_t Copy = WM_USER + 8;           // wParam n, lParam MessageJob*
constexpr uint32_t Delete = WM_USER + 9;         // wParam n, lParam select-next
constexpr uint32_t Detail = WM_USER + 10;        // wParam n
constexpr uint32_t Ping = WM_USER + 11;
constexpr uint32_t Send = WM_USER + 12;          // wParam count, lParam MessageJob[]
constexpr uint32_t RelaySendAll = WM_USER + 13;  // wParam mail Provider*, lParam news Provider*
constexpr uint32_t CloseWhenDone = WM_USER + 14;
constexpr uint32_t RelayDownloadAll = WM_USER + 15;
constexpr uint32_t CopyMany = WM_USER + 16;      // wParam count, lParam MessageJob[]
constexpr uint32_t DeleteMany = WM_USER + 17;    // wParam count, lParam MessageJob[]
constexpr uint32_t RelayEmpty = WM_USER + 18;
constexpr uint32_t SetNewCount = WM_USER + 19;   // wParam count
}

namespace PreviewFlags {
constexpr intptr_t WithBody = 1;       // "Anteprima"
constexpr intptr_t WithRawHeader = 2;  // "Dettagli"
}

// To the mailbox window.
namespace MailboxNotify {
constexpr uint32_t LogLine = WM_USER + 1;       // wParam String*
constexpr uint32_t Retrieved = WM_USER + 2;     // wParam n: read the rest from the access
constexpr uint32_t OpenedAs = WM_USER + 3;      // wParam n, lParam open kind
constexpr uint32_t ForwardReady = WM_USER + 4;  // wParam n
constexpr uint32_t Header = WM_USER + 5;        // wParam Message*, lParam message number
constexpr uint32_t Deleted = WM_USER + 6;       // wParam n, lParam select-next
constexpr uint32_t SendAllNow = WM_USER + 7;    // wParam mail Provider*, lParam news Provider*
constexpr uint32_t DownloadAllNow = WM_USER + 8;
constexpr uint32_t EmptyNow = WM_USER + 9;
constexpr uint32_t Close = WM_CLOSE;
}

// To the main window.
namespace MainNotify {
constexpr uint32_t FolderWritten = WM_USER + 4;    // wParam Mailbox* folder, lParam 1
constexpr uint32_t MessageSent = WM_USER + 5;      // wParam Mailbox* sending mailbox
constexpr uint32_t MarkedRead = WM_USER + 6;       // wParam Mailbox* source mailbox
}
