// The worker's connection commands: connect, disconnect, check, ping, the
// relays' neighbours close-when-done and set new count.
#include <algorithm>
#include <chrono>
#include <thread>
#include "base/PostedParameter.h"
#include "engine/MailChecker.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "engine/WorkerTexts.h"
#include "mail/FolderDirectory.h"
#include "mail/Message.h"

void MailChecker::connect() {
    if (access_->isConnected())
        return;
    movesToSync_.clear();   // a session that ended without QUIT deleted nothing
    readerBrokeOff_ = false;
    {
        std::lock_guard<std::mutex> hold(removedLock_);
        removed_.clear();   // a new session numbers its messages afresh
    }
    log(WorkerText::Connecting);
    int32_t connected = access_->connect();
    if (connected != 0) {
        log(access_->errorText());
        // The window may ask the user to accept the certificate and connect again.
        if (connected == kCertificateRefused)
            postOwned<uintptr_t>(std::make_unique<CertificateIssue>(access_->certificateIssue()), [&](uintptr_t issue) {
                return window_->postToWindow(MailboxNotify::CertificateRefused, issue, 0);
            });
        return;
    }
    log(WorkerText::Authenticating);
    if (access_->login() != 0) {
        log(access_->errorText());
        log(WorkerText::Disconnecting);
        access_->disconnect();
        log(WorkerText::Disconnected);
        return;
    }
    log(WorkerText::Connected);
}

void MailChecker::disconnect() {
    // After a failed send the connection, and with it the window, stays so
    // that the user can read the log.
    if (!access_->isConnected() || window_->errorSeen())
        return;
    endSession();
}

void MailChecker::endSession() {
    log(WorkerText::Disconnecting);
    int32_t error = makeMovesDurable();
    if (error != 0) {
        // The moved copies may not survive a crash: end without QUIT, so
        // that the server keeps the messages.
        log(folderErrorText(error));
        access_->abort();
    } else {
        access_->disconnect();
    }
    log(WorkerText::Disconnected);
}

void MailChecker::check() {
    window_->clearMessageList();
    window_->setPreviewText("");
    log(WorkerText::CheckingCount);
    bool completed = false;
    int32_t count = 0;
    if (access_->status() != 0) {
        log(access_->errorText());
    } else if (stopRequested()) {
        access_->abort();
        log(WorkerText::Interrupted);
    } else {
        count = access_->messageCount();
        log(String(WorkerText::MessagesPrefix) + String::fromInt(count));
        completed = count >= 0 && listNewHeaders(count);
    }
    log(WorkerText::CheckDone);
    if (completed)
        window_->setLastCheckCount(count);
}

int32_t newMessageCount(int32_t count, int32_t lastCount, int32_t newCount) {
    int64_t fresh = lastCount == -1 ? newCount : int64_t(count) + newCount - lastCount;
    if (fresh < 0)
        return 0;
    return fresh > INT32_MAX ? INT32_MAX : static_cast<int32_t>(fresh);
}

int32_t newCountAboveMark(int32_t lastCount, int32_t readMark, int32_t removedAtOrBelow) {
    int64_t fresh = int64_t(lastCount) - readMark + removedAtOrBelow;
    if (fresh < 0)
        return 0;
    return fresh > INT32_MAX ? INT32_MAX : static_cast<int32_t>(fresh);
}

int32_t MailChecker::newCountAbove(int32_t readMark) {
    int32_t below = 0;
    {
        std::lock_guard<std::mutex> hold(removedLock_);
        for (int32_t n : removed_)
            below += n <= readMark;
    }
    return newCountAboveMark(access_->lastCount(), readMark, below);
}

namespace {
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool MailChecker::listNewHeaders(int32_t count) {
    int32_t fresh = newMessageCount(count, access_->lastCount(), access_->newCount());
    access_->setLastCount(count);
    access_->setNewCount(fresh);
    log(String(WorkerText::NewPrefix) + String::fromInt(fresh));
    if (fresh == 0)
        return true;
    log(WorkerText::FetchingHeaders);
    if (access_->selectLatest(fresh) != 0)
        return true;
    bool done = false;
    for (int32_t i = 1; !done; ++i) {
        waitForWindow();
        if (stopRequested()) {
            access_->abort();
            log(WorkerText::Interrupted);
            access_->endHeaders();
            return false;
        }
        int32_t number = 0;
        std::unique_ptr<Message> header;
        // What is listed shows while the next header is awaited.
        if (!access_->nextHeaderReady())
            handOverHeaders();
        int32_t listed = access_->nextHeaderObject(i, header, number, done);
        if (listed == kResultSkipped) {
            // Left out of the listing: the next message is at the same place.
            log(access_->errorText());
            --i;
            continue;
        }
        if (listed != 0) {
            // A stop closes the connection under the call: that is the
            // stop, not a server failure.
            if (stopRequested()) {
                log(WorkerText::Interrupted);
                return false;
            }
            // The listing stops here; what was listed stands.
            log(access_->errorText());
            return true;
        }
        if (done)
            break;
        queueHeader(std::move(header), number, String(WorkerText::HeaderPrefix) + String::fromInt(i));
    }
    handOverHeaders();
    access_->endHeaders();
    return true;
}

void MailChecker::queueHeader(std::unique_ptr<Message> header, int32_t number, String logLine) {
    int64_t at = steadyMs();
    if (!listed_) {
        listed_ = std::make_unique<ListedHeaders>();
        listed_->entries.reserve(kHeadersPerHandOver);
        listedSinceMs_ = at;
    }
    listed_->entries.push_back({std::move(logLine), std::move(header), number});
    if (listed_->entries.size() >= kHeadersPerHandOver || at - listedSinceMs_ >= kHandOverMs)
        handOverHeaders();
}

void MailChecker::handOverHeaders() {
    if (!listed_)
        return;
    lastHandOverSize_ = listed_->entries.size();
    window_->prepareHeaders(*listed_);
    postOwned<uintptr_t>(std::move(listed_), [&](uintptr_t headers) {
        return window_->postToWindow(MailboxNotify::Headers, headers, 0);
    });
    listed_.reset();
}

void MailChecker::waitForWindow() {
    if (headerPauseMs_ > 0) {
        // What is listed shows before the pause.
        handOverHeaders();
        std::this_thread::sleep_for(std::chrono::milliseconds(headerPauseMs_));
        return;
    }
    // The backlog only grows by a hand-over: while one is being filled
    // there is nothing new to look at.
    if (listed_)
        return;
    MessageLoop* loop = window_->windowLoop();
    const size_t perHandOver = std::max<size_t>(lastHandOverSize_, 1);
    if (loop && loop->pendingCount() * perHandOver > kWindowBacklog * kHeadersPerHandOver) {
        handOverHeaders();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void MailChecker::ping() {
    if (access_->ping())
        log(WorkerText::Ping);
    else
        log(access_->errorText());
}

void MailChecker::closeWhenDone() {
    if (window_->errorSeen()) {
        if (window_->isHidden())
            window_->showNormal();
    } else {
        window_->postToWindow(MailboxNotify::Close, MailboxNotify::CloseFromWorker, 0);
    }
}

void MailChecker::setNewCount(int32_t count) {
    access_->setNewCount(count);
    window_->setReadMark(access_->lastCount() - count);
}
