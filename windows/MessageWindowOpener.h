#pragma once
// Opening a message window (its own "WinMsg" thread): the parameters of a new
// message, of a message shown from a mailbox or a folder, of a reply or a
// forward.
//
// A message read from a mailbox comes with its access lent: the window's
// loader reads the rest of the message from `source`, and until it calls
// `loan->giveBack()` (at the end of the message, on a failure, on a stop, or
// when the window closes first) the mailbox worker runs no other command on
// that connection. giveBack is called exactly once, from any thread.

#include <cstdint>
#include <vector>
#include "base/String.h"

class AppServices;
class LineStream;
class MessageLoop;
class Observer;
class Provider;
class QFont;

// The window's modes.
constexpr int kMessageModeShow = 0;          // compose or show
constexpr int kMessageModeReply = 1026;
constexpr int kMessageModeReplyAll = 1027;   // or to the newsgroup
constexpr int kMessageModeForward = 1028;
constexpr int kMessageModeReplyTo = 1032;    // to the Reply-To address

class AccessLoan {
public:
    virtual ~AccessLoan() = default;
    // The loader is done with the access; `whole` is false when it stopped
    // before the end of the message (the worker then drains the rest).
    virtual void giveBack(bool whole) = 0;
};

struct MessageWindowParams {
    Provider* provider = nullptr;
    bool newsMode = false;
    bool newMessage = true;
    int mode = kMessageModeShow;
    const QFont* font = nullptr;
    String recipient;                  // empty: none
    // A new message prefilled from outside (a mailto: link): recipient rows,
    // subject and text put before the signature; message text, UTF-8.
    std::vector<String> to, cc, bcc;
    String subject;
    String body;
    // A message file shown in reading mode, loaded as "Apri da file..." does.
    String openFile;
    LineStream* source = nullptr;      // positioned at the start of a message
    int64_t sourceSize = 0;
    AccessLoan* loan = nullptr;        // with a source read from a mailbox
    String sourceFolder;               // a message read from a folder
    String sourceFile;
    // Attached to the window thread's Subject with cookie 1 (event 1: the
    // shown message was saved in place); detached by the thread at its end.
    Observer* opener = nullptr;
};

// False when the thread could not be started (the loan is then given back).
bool openMessageWindow(AppServices& app, const MessageWindowParams& params);

// At the program's end: every open message window ends as the program's end
// ends its windows (a loader stopped, a lent access given back, the
// temporary files deleted), before the mailbox windows close, so that their
// workers get their accesses back for the QUIT; waits up to limitMs in all.
void closeMessageWindows(int limitMs);
// Exit from the main window, before anything stops: each open message
// window with changes asks its close question on its own thread, one after
// another ("Salvare le modifiche...?": No closes it, Yes saves as its save
// command does and the save closes it), while the asker serves askerLoop.
// False when one was answered Cancel, or Yes and its save failed: that
// window stays open and the Exit is cancelled (the later ones are not asked).
// Windows without changes are asked nothing and left to the program's end.
bool askMessageWindowsToClose(MessageLoop* askerLoop);
// The number of message window threads still running.
int openMessageWindowCount();
