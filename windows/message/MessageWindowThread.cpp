// The "WinMsg" thread of a message window.
#include "windows/message/MessageWindowThread.h"

#include <QFont>
#include <algorithm>
#include <vector>
#include "base/MessageBox.h"
#include "ui/GuiThread.h"
#include "windows/AppServices.h"
#include "windows/message/CloseQuestion.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"

namespace {
// The running window threads, so that the program's end can close them.
std::mutex runningLock;
std::vector<MessageWindowThread*> running;

// The window must be initialized within this many waits of kInitWaitMs.
constexpr int kInitWaits = 20;
constexpr int kInitWaitMs = 100;
// The registry's cookie and its fonts-changed event.
constexpr int32_t kRegistryCookie = 1;
constexpr int32_t kFontsChangedEvent = 2;
}  // namespace

MessageWindowThread::MessageWindowThread(AppServices& app, const MessageWindowParams& params, bool deleteWhenDone)
    : app_(app), params_(params), deleteWhenDone_(deleteWhenDone) {
    setName("WinMsg");
    std::lock_guard<std::mutex> hold(runningLock);
    running.push_back(this);
}

MessageWindowThread::~MessageWindowThread() {
    std::lock_guard<std::mutex> hold(runningLock);
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

void MessageWindowThread::onNotify(int32_t cookie, int32_t event, void*) {
    if (cookie != kRegistryCookie || event != kFontsChangedEvent) return;
    // Held while posting: the window is not destroyed between the look and the post.
    std::lock_guard<std::mutex> hold(shownLock_);
    MessageWindow* w = shown_.load();
    if (w && app_.uiFont()) w->post(kMsgSetFont, reinterpret_cast<uintptr_t>(app_.uiFont()), 1);
}

void MessageWindowThread::run() {
    setDeleteWhenDone(deleteWhenDone_);
    window_ = std::make_unique<MessageWindow>(app_, params_);
    window_->setLoan(params_.loan);
    bool made = window_->createFromResource(this, nullptr, kMessageDialog) == 0;
    for (int i = 0; made && !window_->isInitialized() && i < kInitWaits; ++i) {
        pumpPending();
        if (!window_->isInitialized()) gui::waitUntil([&] { return window_->isInitialized(); }, kInitWaitMs);
    }
    if (!made || !window_->isInitialized()) {
        showMessageBox(0, "Errore aprendo la finestra", "Errore", MB_ICONERROR);
        window_->giveLoanBack(false);
        if (made) window_->destroy();
        window_.reset();
        ended_ = true;
        finish(1);
        return;
    }
    window_->setSavedNotice(this);
    if (params_.opener) attach(params_.opener, kRegistryCookie);
    if (params_.font) window_->post(kMsgSetFont, reinterpret_cast<uintptr_t>(params_.font), 0);
    if (!params_.recipient.isEmpty())
        window_->post(kMsgSetRecipient, reinterpret_cast<uintptr_t>(new String(params_.recipient)), 0);
    if (params_.mode != kMessageModeShow) {
        window_->setMode(params_.mode);
        window_->setModified(true);
    }
    if (!params_.to.empty() || !params_.cc.empty() || !params_.bcc.empty() || !params_.subject.isEmpty() ||
        !params_.body.isEmpty())
        window_->post(kMsgPrefill, reinterpret_cast<uintptr_t>(new MessageWindowParams(params_)), 0);
    if (!params_.openFile.isEmpty())
        window_->post(kMsgLoadFile, reinterpret_cast<uintptr_t>(new String(params_.openFile)), 0);
    if (params_.source)
        window_->post(kMsgLoadStream, reinterpret_cast<uintptr_t>(params_.source),
                      static_cast<intptr_t>(params_.sourceSize));
    app_.windowRegistry().attach(this, kRegistryCookie);
    window_->showWindow(SW_SHOWNORMAL);
    window_->activate();
    shown_ = window_.get();
    pump();
    std::shared_ptr<CloseQuestion> question;
    {
        std::lock_guard<std::mutex> hold(shownLock_);
        shown_ = nullptr;
        question = std::move(question_);
    }
    // A question the window did not take (closed meanwhile): it has closed.
    if (question) question->answer(kCloseGoesOn);
    window_->hide();
    app_.windowRegistry().detach(this);
    if (params_.opener) detach(params_.opener);
    window_->closeWindow();
    window_->destroy();
    window_.reset();
    ended_ = true;
    finish(0);
}

std::shared_ptr<CloseQuestion> MessageWindowThread::askToClose(MessageLoop* askerLoop) {
    std::lock_guard<std::mutex> hold(shownLock_);
    MessageWindow* w = shown_.load();
    if (!w) return nullptr;
    question_ = std::make_shared<CloseQuestion>(askerLoop);
    w->post(kMsgAskToClose, reinterpret_cast<uintptr_t>(question_.get()), 0);
    return question_;
}

bool openMessageWindow(AppServices& app, const MessageWindowParams& params) {
    auto* thread = new MessageWindowThread(app, params, true);
    if (thread->start() != 0) {
        if (params.loan) params.loan->giveBack(false);
        delete thread;
        return false;
    }
    return true;
}

int openMessageWindowCount() {
    std::lock_guard<std::mutex> hold(runningLock);
    return static_cast<int>(std::count_if(running.begin(), running.end(),
                                          [](MessageWindowThread* t) { return t->threadAlive(); }));
}

bool askMessageWindowsToClose(MessageLoop* askerLoop) {
    // Each Exit is a round of its own: a window asked in a cancelled round
    // is asked again by the next Exit.
    static std::atomic<int> rounds{0};
    const int round = ++rounds;
    for (;;) {
        std::shared_ptr<CloseQuestion> question;
        {
            std::lock_guard<std::mutex> hold(runningLock);
            for (MessageWindowThread* thread : running) {
                if (thread->askedRound == round || !thread->threadAlive()) continue;
                thread->askedRound = round;
                if ((question = thread->askToClose(askerLoop))) break;
            }
        }
        if (!question) return true;
        // Waited for outside the lock: a window may end (and its thread go)
        // meanwhile, and one opened meanwhile is asked in this round too.
        // A quit for the asker (the session's end) asks no more.
        const int32_t answer = question->wait();
        if (answer == kCloseCancelled) return false;
        if (answer == 0) return true;
    }
}

void closeMessageWindows(int limitMs) {
    {
        std::lock_guard<std::mutex> hold(runningLock);
        for (MessageWindowThread* thread : running)
            if (thread->threadAlive()) thread->requestStop();
    }
    // Called on the GUI thread: the wait keeps serving the windows' hand-overs.
    gui::waitUntil([] { return openMessageWindowCount() == 0; }, limitMs);
}
