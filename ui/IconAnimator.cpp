#include "ui/IconAnimator.h"

#include <chrono>
#include "ui/GuiThread.h"
#include "ui/Icons.h"

IconAnimator::~IconAnimator() {
    // The thread only shows icons: ask it to stop and wait for it serving
    // hand-overs, so that a last showFrame on the GUI thread is not blocked.
    requestStop();
    gui::waitUntil([this] { return !threadAlive(); }, -1);
}

void IconAnimator::addFrame(int iconResourceId, int durationMs) { addFrame(resourceIcon(iconResourceId), durationMs); }

void IconAnimator::addFrame(const QIcon& icon, int durationMs) {
    std::lock_guard<std::mutex> hold(mutex_);
    frames_.push_back({icon, durationMs});
}

int IconAnimator::frameCount() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(frames_.size());
}

QIcon IconAnimator::frameIcon(int index) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return index >= 0 && index < static_cast<int>(frames_.size()) ? frames_[static_cast<size_t>(index)].icon : QIcon();
}

void IconAnimator::showFrame(int index) { current_ = index; }

int32_t IconAnimator::requestStop() {
    {
        // Under the lock, so the flag cannot fall between the thread's check
        // and its wait.
        std::lock_guard<std::mutex> hold(mutex_);
        Thread::requestStop();
    }
    stopped_.notify_all();
    return 0;
}

void IconAnimator::run() {
    if (frameCount() == 0) return;
    while (!isStopRequested()) {
        const int index = current_;
        showFrame(index);
        std::unique_lock<std::mutex> hold(mutex_);
        const int duration = frames_[static_cast<size_t>(index)].durationMs;
        // A stop during the frame ends it: closing a window never waits for it.
        if (stopped_.wait_for(hold, std::chrono::milliseconds(duration), [this] { return isStopRequested(); })) return;
        current_ = (index + 1) % static_cast<int>(frames_.size());
    }
}
