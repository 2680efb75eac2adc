/*
 * Drives a message loop from Qt's event loop. wake() posts an event to a helper object, whose
 * handler pumps the waiting messages; a quit met there ends the innermost entry of runs_, the
 * stack of active runs. The gui functions pick the loop that belongs to the calling thread and run
 * it.
 */
#include "ui/GuiLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <memory>
#include "ui/GuiThread.h"

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 702);

class Waker : public QObject {
public:
    explicit Waker(GuiLoop* loop) : loop_(loop) {}
    std::atomic<bool> pending{false};
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        // Cleared before pumping, so a message posted meanwhile queues a new wake-up instead of
        // being missed.
        pending = false;
        loop_->handlePending();
        return true;
    }
private:
    GuiLoop* loop_;
};

GuiLoop* theMainLoop = nullptr;
thread_local MessageLoop* registeredLoop = nullptr;
thread_local std::unique_ptr<MessageLoop> privateLoop;
}  // namespace

GuiLoop::GuiLoop() : waker_(new Waker(this)) {
    if (!theMainLoop) theMainLoop = this;
}

GuiLoop::~GuiLoop() {
    if (theMainLoop == this) theMainLoop = nullptr;
    delete waker_;
}

void GuiLoop::wake() {
    auto* waker = static_cast<Waker*>(waker_);
    // While one wake event is queued, further posts add no other; its handler takes all waiting
    // messages.
    if (!waker->pending.exchange(true)) QCoreApplication::postEvent(waker, new QEvent(kWakeEvent));
}

void GuiLoop::handlePending() {
    int32_t code = 0;
    if (pumpPending(&code)) return;
    if (runs_.empty()) {
        // With no run to end, the quit is kept: the next run returns its code at once without
        // entering Qt's loop.
        quitWaiting_ = true;
        quitCode_ = code;
        return;
    }
    Run* top = runs_.back();
    // This flag ends the run; if exec() returns for another reason, run() enters it again.
    top->quit = true;
    top->code = code;
    top->loop->exit(0);
}

int32_t GuiLoop::run(QEventLoop& loop) {
    Run r{&loop, false, 0};
    if (quitWaiting_) {
        quitWaiting_ = false;
        return quitCode_;
    }
    runs_.push_back(&r);
    while (!r.quit) loop.exec();
    runs_.pop_back();
    // Messages behind the WM_QUIT belong to the enclosing run.
    if (pendingCount() > 0) wake();
    return r.code;
}

int32_t GuiLoop::exec() {
    QEventLoop loop;
    // Messages may have been waiting since before this loop; the wake-up gets them handled once it
    // runs.
    wake();
    return run(loop);
}

int32_t GuiLoop::runNested() {
    QEventLoop loop;
    return run(loop);
}

namespace gui {

GuiLoop* mainLoop() { return theMainLoop; }

MessageLoop* threadLoop() {
    if (isGuiThread() && theMainLoop) return theMainLoop;
    if (registeredLoop) return registeredLoop;
    if (!privateLoop) privateLoop = std::make_unique<MessageLoop>();
    return privateLoop.get();
}

void setThreadLoop(MessageLoop* loop) { registeredLoop = loop; }

void adoptThreadLoop(MessageLoop* loop) {
    if (!registeredLoop && !isGuiThread()) registeredLoop = loop;
}

int32_t runUntilQuit(MessageLoop* loop) {
    if (auto* guiLoop = dynamic_cast<GuiLoop*>(loop)) return guiLoop->runNested();
    return loop->pump();
}

}  // namespace gui
