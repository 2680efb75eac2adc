#pragma once
// The numbered commands a mailbox window posts to its session worker, and
// the notifications the worker posts back to the window and to the main
// window. Objects handed over in a message belong to the receiver; the
// tables below name them, and base/PostedParameter.h moves them.

#include <cstdint>
#include <type_traits>
#include <utility>
#include "base/PostedParameter.h"
#include "base/WindowMessages.h"
#include "engine/MessageJob.h"
#include "net/TlsPolicy.h"

class Message;
class String;
struct ListedHeaders;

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
constexpr uint32_t RelaySendAll = WM_USER + 13;  // wParam mail Provider*, lParam news Provider* (lent)
constexpr uint32_t CloseWhenDone = WM_USER + 14;
constexpr uint32_t RelayDownloadAll = WM_USER + 15;
constexpr uint32_t CopyMany = WM_USER + 16;      // wParam count, lParam MessageJob[]
constexpr uint32_t DeleteMany = WM_USER + 17;    // wParam count, lParam MessageJob[]
constexpr uint32_t RelayEmpty = WM_USER + 18;
constexpr uint32_t SetNewCount = WM_USER + 19;   // wParam count
constexpr uint32_t First = Connect;
constexpr uint32_t Last = SetNewCount;
}

// The object a command's lParam hands over to the worker (void: none). The
// worker takes it with takeCommandObject; a command dropped unread frees it
// through releaseCommandObject, which follows this table by itself.
template <uint32_t Command> struct CommandObject { using Type = void; };
template <> struct CommandObject<MailCommand::OpenAs> { using Type = OpenRequest; };
template <> struct CommandObject<MailCommand::Copy> { using Type = MessageJob; };
template <> struct CommandObject<MailCommand::Send> { using Type = MessageJob[]; };
template <> struct CommandObject<MailCommand::CopyMany> { using Type = MessageJob[]; };
template <> struct CommandObject<MailCommand::DeleteMany> { using Type = MessageJob[]; };
template <uint32_t Command> using CommandObjectType = typename CommandObject<Command>::Type;

template <uint32_t Command>
std::unique_ptr<CommandObjectType<Command>> takeCommandObject(intptr_t lParam) {
    return takeOver<CommandObjectType<Command>>(lParam);
}

namespace detail {
template <uint32_t... Offset>
void releaseCommandObject(uint32_t id, intptr_t lParam, std::integer_sequence<uint32_t, Offset...>) {
    auto one = [&]<uint32_t Command>() {
        if constexpr (!std::is_void_v<CommandObjectType<Command>>) {
            if (id == Command) takeCommandObject<Command>(lParam);
        }
    };
    (one.template operator()<MailCommand::First + Offset>(), ...);
}
}  // namespace detail

// Frees what command `id` carries in lParam, if anything.
inline void releaseCommandObject(uint32_t id, intptr_t lParam) {
    detail::releaseCommandObject(id, lParam,
                                 std::make_integer_sequence<uint32_t, MailCommand::Last - MailCommand::First + 1>());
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
constexpr uint32_t Headers = WM_USER + 5;       // wParam ListedHeaders*
constexpr uint32_t Deleted = WM_USER + 6;       // wParam n, lParam select-next
constexpr uint32_t SendAllNow = WM_USER + 7;    // wParam mail Provider*, lParam news Provider*
constexpr uint32_t DownloadAllNow = WM_USER + 8;
constexpr uint32_t EmptyNow = WM_USER + 9;
constexpr uint32_t CertificateRefused = WM_USER + 10;   // wParam CertificateIssue*
constexpr uint32_t Close = WM_CLOSE;
// wParam of the worker's Close, apart from a close asked for by the title bar.
constexpr uintptr_t CloseFromWorker = 1;
}

// The object a notification's wParam hands over to the mailbox window.
template <uint32_t Notify> struct NotifyObject { using Type = void; };
template <> struct NotifyObject<MailboxNotify::LogLine> { using Type = String; };
template <> struct NotifyObject<MailboxNotify::Headers> { using Type = ListedHeaders; };
template <> struct NotifyObject<MailboxNotify::CertificateRefused> { using Type = CertificateIssue; };
template <uint32_t Notify> using NotifyObjectType = typename NotifyObject<Notify>::Type;

template <uint32_t Notify>
std::unique_ptr<NotifyObjectType<Notify>> takeNotifyObject(uintptr_t wParam) {
    return takeOver<NotifyObjectType<Notify>>(wParam);
}

// To the main window.
namespace MainNotify {
// The Mailbox pointers are lent (lend / borrowed): the configuration owns them.
constexpr uint32_t FolderWritten = WM_USER + 4;    // wParam Mailbox* folder, lParam 1
constexpr uint32_t MessageSent = WM_USER + 5;      // wParam Mailbox* sending mailbox
constexpr uint32_t MarkedRead = WM_USER + 6;       // wParam Mailbox* source mailbox
}
