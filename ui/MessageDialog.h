#pragma once
// Dialog 101: a message with OK and Annulla and an optional countdown after
// which it answers by itself. run: 1 for OK, 2 for Annulla, Esc or the close
// box, the time-out result when the countdown runs out (a countdown of n
// fills the bar in n steps and ends at tick n + 1).
#include "ui/Dialog.h"

class MessageDialog : public Dialog {
public:
    // countdownSeconds -1: none. 0, or the creation error (1).
    int32_t create(MessageLoop* owner, Window* parent, const String& text, int countdownSeconds, int timeoutResult);
    int32_t run();
    bool onInitDialog() override;
    void onTimer(uintptr_t timerId) override;
    int elapsed() const { return elapsed_; }
    // The countdown's tick, 1000 ms; tests shorten it.
    void setTickPeriod(int ms) { tickMs_ = ms; }

private:
    int countdown_ = -1;
    int elapsed_ = 0;
    int timeoutResult_ = 0;
    int tickMs_ = 1000;
};
