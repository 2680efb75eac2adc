#pragma once
// Starting a mailbox window: the main window calls this after it has shown
// the kind in the mailbox's "Stato" cell; the mailbox window's thread
// ("Mailbox") builds the window for the access, posts the opening plan to its
// worker (connect, check, then the kind's job) and ends itself when the
// window closes, posting WM_USER+4 (mailbox entry, 0) to the main window.

#include <cstdint>

class AppServices;
class MailboxAccess;
class Provider;

enum class MailboxOpenKind { Open, Send, Download, Empty };

struct MailboxWindowRequest {
    MailboxAccess* access = nullptr;   // owned by the main window, outlives the window
    int32_t row = 0;                   // the main list's row of this mailbox
    MailboxOpenKind kind = MailboxOpenKind::Open;
    bool visible = true;
    Provider* mailProvider = nullptr;  // for send: none = each message's own or the default
    Provider* newsProvider = nullptr;
};

// False when the window thread could not be started.
bool startMailboxWindow(AppServices& app, const MailboxWindowRequest& request);

// At the program's end: every open mailbox window ends as its close would,
// so that a worker's disconnect still commits what it moved from a POP3
// server; waits up to limitMs in all. The windows' threads are gone after it.
void closeMailboxWindows(int limitMs);
// The number of mailbox window threads still running.
int openMailboxWindowCount();
