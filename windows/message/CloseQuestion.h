#pragma once
// The program's Exit asking one open message window whether it may close:
// the window asks its own close question on its thread and answers once; a
// window whose thread ends before answering is answered by the thread (it
// has closed, so the Exit goes on). The asker waits serving its own loop.

#include <atomic>
#include <cstdint>
#include "ui/ModalWait.h"

// The answers.
inline constexpr int32_t kCloseGoesOn = 1;      // closed (No, or saved), or nothing to ask
inline constexpr int32_t kCloseCancelled = 2;   // Cancel, or a Yes whose save failed

class CloseQuestion {
public:
    explicit CloseQuestion(MessageLoop* askerLoop) : wait_(askerLoop) {}
    // The first answer counts; later ones are dropped (one wake-up only).
    void answer(int32_t code) {
        if (!answered_.exchange(true)) wait_.finish(code);
    }
    // 0 when a quit for the asker's thread came first.
    int32_t wait() { return wait_.wait(); }

private:
    ModalWait wait_;
    std::atomic<bool> answered_{false};
};
