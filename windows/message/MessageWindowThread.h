#pragma once
// The "WinMsg" thread of one message window: it builds the window (dialog
// 431), hands it the opening parameters as messages, shows it, runs its loop
// and tears it down, giving back a lent access on every path. The thread is
// the Subject that tells its opener about a save in place (event 1).

#include <atomic>
#include <memory>
#include <mutex>
#include "base/Subject.h"
#include "base/WindowThread.h"
#include "windows/MessageWindowOpener.h"

class AppServices;
class CloseQuestion;
class MessageLoop;
class MessageWindow;

class MessageWindowThread : public WindowThread, public Subject, public Observer {
public:
    // deleteWhenDone: the thread deletes itself at its end (the program's
    // windows); otherwise the creator owns it (tests).
    MessageWindowThread(AppServices& app, const MessageWindowParams& params, bool deleteWhenDone);
    ~MessageWindowThread() override;

    void onNotify(int32_t cookie, int32_t event, void*) override;
    // The window once it is initialized and until its loop ends; else null.
    MessageWindow* window() const { return shown_.load(); }
    bool hasEnded() const { return ended_.load(); }
    // Posts the Exit's close question to the shown window; null when there
    // is no window (not yet shown, or ended).
    std::shared_ptr<CloseQuestion> askToClose(MessageLoop* askerLoop);
    // The Exit's round that last asked this window (under the list's lock).
    int askedRound = 0;

protected:
    void run() override;

private:
    AppServices& app_;
    MessageWindowParams params_;
    bool deleteWhenDone_;
    std::unique_ptr<MessageWindow> window_;
    std::atomic<MessageWindow*> shown_{nullptr};
    std::mutex shownLock_;   // a fonts notice and a close question post to the window under it
    // The last close question posted (under shownLock_): alive until the
    // thread ends, which answers it when the window did not.
    std::shared_ptr<CloseQuestion> question_;
    std::atomic<bool> ended_{false};
};
