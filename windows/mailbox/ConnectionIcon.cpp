/*
 * Plays a looping series of icons with a timer that is set anew for every frame. start() shows
 * frame 0 and sets the timer, each tick moves on by one, and stop() ends the timer and goes back
 * to frame 0. Frames must be added before start(), which does nothing without them.
 */
#include "windows/mailbox/ConnectionIcon.h"

#include <QLabel>
#include "ui/GuiThread.h"
#include "ui/Icons.h"

void ConnectionIcon::show(int index) {
    current_ = index;
    if (frames_.empty())
        return;
    const QIcon icon = resourceIcon(frames_[static_cast<size_t>(index)].icon);
    // Qt widgets may be touched only on the GUI thread, so the drawing is handed to it.
    gui::invoke([&] {
        if (auto* label = qobject_cast<QLabel*>(controlWidget()))
            label->setPixmap(icon.pixmap(label->size().boundedTo(QSize(32, 32))));
    });
}

void ConnectionIcon::start() {
    if (running_ || frames_.empty())
        return;
    running_ = true;
    show(0);
    setTimer(kFrameTimer, frames_[0].durationMs);
}

void ConnectionIcon::stop() {
    if (running_) {
        running_ = false;
        killTimer(kFrameTimer);
    }
    show(0);
}

void ConnectionIcon::onTimer(uintptr_t timerId) {
    // A tick that arrives after stop() ends here and cannot move the icon off frame 0.
    if (timerId != kFrameTimer || !running_) {
        Control::onTimer(timerId);
        return;
    }
    // Wraps to the start: with six frames, 5 is followed by 0. running_ is set only when there are
    // frames, so the divisor is not zero.
    int next = (current_ + 1) % static_cast<int>(frames_.size());
    show(next);
    // Each frame keeps its own time: the timer is set again for it.
    setTimer(kFrameTimer, frames_[static_cast<size_t>(next)].durationMs);
}
