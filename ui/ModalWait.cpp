#include "ui/ModalWait.h"

#include "ui/GuiLoop.h"

ModalWait::ModalWait(MessageLoop* loop) : loop_(loop ? loop : gui::threadLoop()) {}

int32_t ModalWait::wait() {
    // finish always posts one WM_QUIT, so one run consumes it, even when
    // finish came before the wait began.
    int32_t quit = gui::runUntilQuit(loop_);
    std::lock_guard<std::mutex> hold(posting_);
    if (!finished_) {
        abandoned_ = true;
        loop_->post(WM_QUIT, static_cast<uintptr_t>(quit), 0);
        return 0;
    }
    return code_;
}

void ModalWait::finish(int32_t code) {
    std::lock_guard<std::mutex> hold(posting_);
    code_ = code;
    finished_ = true;
    if (abandoned_) return;
    loop_->post(WM_QUIT, static_cast<uintptr_t>(code), 0);
}
