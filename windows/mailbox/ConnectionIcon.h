#pragma once
// The connection animation of the mailbox window (icon control 1524): icon
// 101 for 200 ms, then 510, 511, 514, 516 and 517 for 50 ms each, running
// while the window is connected. Driven by a timer of the control on the
// window's own thread, so that stopping it is immediate and closing the
// window never waits for a frame to end.

#include <vector>
#include "ui/Control.h"

class ConnectionIcon : public Control {
public:
    void addFrame(int iconResourceId, int durationMs) { frames_.push_back({iconResourceId, durationMs}); }
    void start();
    void stop();            // shows the first frame
    bool isRunning() const { return running_; }
    int currentFrame() const { return current_; }
    void onTimer(uintptr_t timerId) override;

    static constexpr uintptr_t kFrameTimer = 0x4349;

private:
    void show(int index);
    struct Frame {
        int icon;
        int durationMs;
    };
    std::vector<Frame> frames_;
    int current_ = 0;
    bool running_ = false;
};
