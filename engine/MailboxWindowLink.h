#pragma once
// What the session worker sees of its mailbox window: where to post its
// notifications, and the window state it reads and writes. The mailbox window
// implements it; the worker calls it from its own thread, so the state
// members must tolerate that (plain fields written by the worker and read by
// the window thread, as with any posted notification).

#include <cstdint>
#include "base/MessageLoop.h"
#include "base/String.h"

struct ListedHeaders;

class MailboxWindowLink {
public:
    virtual ~MailboxWindowLink() = default;

    // The window's thread loop and handle (0: posted as a thread message).
    virtual MessageLoop* windowLoop() = 0;
    virtual WindowHandle windowHandle() { return 0; }
    // The main window, or none.
    virtual MessageLoop* mainLoop() { return nullptr; }
    virtual WindowHandle mainWindowHandle() { return 0; }

    virtual void clearMessageList() = 0;
    // Display text (UTF-8, mail/DisplayText.h).
    virtual void setPreviewText(const String& text) = 0;
    // The highest message number the user has seen; messages above it are new.
    virtual int32_t readMark() = 0;
    virtual void setReadMark(int32_t number) = 0;
    // The message count of the last completed check.
    virtual int32_t lastCheckCount() = 0;
    virtual void setLastCheckCount(int32_t count) = 0;
    // Set when a send failed: the window stays open for the log to be read.
    virtual bool errorSeen() = 0;
    virtual void setErrorSeen(bool seen) = 0;
    virtual bool isHidden() = 0;
    virtual void showNormal() = 0;

    // The name the address book gives an address (contactDisplayName without
    // the name part); the text itself when there is no address book.
    virtual String contactDisplayName(const String& address) { return address; }
    // Called on the worker's thread before listed headers are handed over:
    // the window may make its rows of them there (into headers.prepared),
    // so that its own thread only adds them.
    virtual void prepareHeaders(ListedHeaders& headers) { (void)headers; }

    bool postToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        MessageLoop* loop = windowLoop();
        if (!loop)
            return false;
        WindowHandle window = windowHandle();
        return window ? loop->postToWindow(window, message, wParam, lParam) : loop->post(message, wParam, lParam);
    }
    bool postToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        MessageLoop* loop = mainLoop();
        if (!loop)
            return false;
        WindowHandle window = mainWindowHandle();
        return window ? loop->postToWindow(window, message, wParam, lParam) : loop->post(message, wParam, lParam);
    }
};
