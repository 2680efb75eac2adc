/*
 * Routes a message box request to the installed handler, held in an atomic pointer, or prints it
 * and answers by itself.
 */
#include "base/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxHandler*> installed{nullptr};
}

void setMessageBoxHandler(MessageBoxHandler* handler) { installed.store(handler); }
MessageBoxHandler* messageBoxHandler() { return installed.load(); }

int showMessageBox(uint64_t owner, const String& text, const String& caption, uint32_t flags) {
    if (MessageBoxHandler* h = installed.load()) return h->show(owner, text, caption, flags);
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.isEmpty() ? "" : ": ", text.c_str());
    // The low four bits select the button set. MB_YESNO with MB_ICONQUESTION and MB_DEFBUTTON2 is
    // 0x124, which masks to 4 and yields IDNO.
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return (flags & MB_DEFBUTTON2) ? IDNO : IDYES;
    case MB_RETRYCANCEL: return (flags & MB_DEFBUTTON2) ? IDCANCEL : IDRETRY;
    case MB_OKCANCEL: return (flags & MB_DEFBUTTON2) ? IDCANCEL : IDOK;
    default: return IDOK;
    }
}
