/*
 * Runs operations from other threads on the GUI thread and blocks each such caller until its
 * operation has run. A caller's record enters a queue under one mutex, and serveHandOvers takes
 * records out in order. It is reached by an event posted to the server object while the event loop
 * runs, or through guiWaitStep while the GUI thread itself waits. initializeGui comes first, on
 * the thread that becomes the GUI thread.
 */
#include "ui/GuiThread.h"
#include "ui/DesktopLook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include "base/WaitStep.h"

namespace gui {
namespace {

// Lives on the stack of the thread inside invoke, which stays there until done is set, so the raw
// pointers in the queue remain valid. Both flags change only under the mutex.
struct HandOver {
    const std::function<void()>* operation;
    bool done = false;
    bool failed = false;
};

const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::User + 701);

class Server : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kServeEvent) return QObject::event(e);
        serveHandOvers();
        return true;
    }
};

std::mutex mutex;
std::condition_variable served;    // a hand-over was done (callers wait on it)
std::condition_variable arrived;   // a hand-over was queued (the GUI wait step waits on it)
std::deque<HandOver*> queue;
bool running = false;
std::thread::id guiThreadId;
Server* server = nullptr;

void plainSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

void initializeGui() {
    std::lock_guard<std::mutex> hold(mutex);
    guiThreadId = std::this_thread::get_id();
    // Qt delivers posted events on the thread the QObject was made on, hence the creation here.
    if (!server) server = new Server;
    running = true;
    setWaitStepHandler(&guiWaitStep);
    // The program lives on with every window hidden (the tray icon brings them back).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setQuitOnLastWindowClosed(false);
    applyDesktopLook();
}

void shutdownGui() {
    {
        std::lock_guard<std::mutex> hold(mutex);
        running = false;
        for (HandOver* h : queue) {
            h->failed = true;
            h->done = true;
        }
        queue.clear();
    }
    served.notify_all();
    setWaitStepHandler(nullptr);
}

bool isGuiRunning() {
    std::lock_guard<std::mutex> hold(mutex);
    return running;
}

bool isGuiThread() {
    return guiThreadId != std::thread::id() && std::this_thread::get_id() == guiThreadId;
}

bool invoke(const std::function<void()>& operation) {
    if (isGuiThread()) {
        operation();
        return true;
    }
    HandOver h{&operation};
    std::unique_lock<std::mutex> hold(mutex);
    if (!running) return false;
    bool wasEmpty = queue.empty();
    queue.push_back(&h);
    // Only the first entry needs an event, since serving empties the whole queue: three callers
    // queued before it is handled cost one event.
    if (wasEmpty) QCoreApplication::postEvent(server, new QEvent(kServeEvent));
    arrived.notify_one();
    served.wait(hold, [&] { return h.done; });
    return !h.failed;
}

int serveHandOvers() {
    int count = 0;
    for (;;) {
        HandOver* h;
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (queue.empty()) break;
            h = queue.front();
            queue.pop_front();
        }
        (*h->operation)();
        ++count;
        {
            std::lock_guard<std::mutex> hold(mutex);
            // Set under the mutex so the caller cannot miss it between its check and its sleep.
            // After the unlock invoke can return and h be gone, so nothing below touches it.
            h->done = true;
        }
        served.notify_all();
    }
    return count;
}

bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    for (;;) {
        if (condition()) return true;
        // The condition is tested first, so a limit of 0 still gives it one try.
        if (limitMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        guiWaitStep(1);
    }
}

void guiWaitStep(int milliseconds) {
    if (!isGuiThread()) {
        plainSleep(milliseconds);
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        serveHandOvers();
        std::unique_lock<std::mutex> hold(mutex);
        if (!running) {
            hold.unlock();
            auto left = deadline - std::chrono::steady_clock::now();
            if (left > std::chrono::steady_clock::duration::zero()) std::this_thread::sleep_for(left);
            return;
        }
        // A new hand-over ends the wait early and the loop goes round to serve it; at the deadline
        // with an empty queue the step ends.
        if (!arrived.wait_until(hold, deadline, [] { return !queue.empty(); })) return;
    }
}

}  // namespace gui
