// The "Mailbox" window thread: builds the window for an access, posts the
// opening plan, runs the window's loop and ends with it.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>
#include "base/WindowThread.h"
#include "ui/GuiThread.h"
#include "engine/MailboxAccess.h"
#include "windows/AppServices.h"
#include "windows/MailboxWindowOpener.h"
#include "windows/mailbox/MailboxWindow.h"

namespace {

class MailboxWindowThread;

// The running window threads, so that the program's end can close them.
std::mutex runningLock;
std::vector<MailboxWindowThread*> running;

class MailboxWindowThread : public WindowThread {
public:
    MailboxWindowThread(AppServices& app, const MailboxWindowRequest& request) : app_(app), request_(request) {
        setName("Mailbox");
    }
    ~MailboxWindowThread() override {
        std::lock_guard<std::mutex> hold(runningLock);
        running.erase(std::remove(running.begin(), running.end(), this), running.end());
    }
    // The window's end at the program's end: the disconnect is given this long.
    std::atomic<int> shutdownLimitMs{150};

protected:
    void run() override {
        setDeleteWhenDone(true);
        MailboxWindow window(app_, request_);
        if (window.create(this) == 0) {
            window.postOpeningPlan();
            if (request_.visible)
                window.showInFront();
            pump();
            window.endForShutdown(shutdownLimitMs.load());
            window.destroy();
        }
    }

private:
    AppServices& app_;
    MailboxWindowRequest request_;
};

}  // namespace

bool startMailboxWindow(AppServices& app, const MailboxWindowRequest& request) {
    if (!request.access)
        return false;
    auto* thread = new MailboxWindowThread(app, request);
    {
        std::lock_guard<std::mutex> hold(runningLock);
        running.push_back(thread);
    }
    if (thread->start() != 0) {
        delete thread;
        return false;
    }
    return true;
}

int openMailboxWindowCount() {
    std::lock_guard<std::mutex> hold(runningLock);
    return static_cast<int>(running.size());
}

void closeMailboxWindows(int limitMs) {
    {
        std::lock_guard<std::mutex> hold(runningLock);
        for (MailboxWindowThread* thread : running) {
            thread->shutdownLimitMs = limitMs;
            thread->requestStop();
        }
    }
    // Called on the GUI thread: the wait keeps serving the windows' hand-overs.
    gui::waitUntil([] { return openMailboxWindowCount() == 0; }, limitMs + 600);
}
