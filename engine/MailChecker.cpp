#include "engine/MailChecker.h"

#include <chrono>
#include <thread>
#include "base/MessageBox.h"
#include "base/PostedParameter.h"
#include "engine/MailboxAccess.h"
#include "engine/MailboxWindowLink.h"
#include "engine/WorkerTexts.h"
#include "mail/FolderWriter.h"
#include "net/TcpClient.h"

MailChecker::MailChecker(MailboxAccess* access, MailboxWindowLink* window, Configuration* configuration,
                         const String& foldersDirectory)
    : access_(access),
      window_(window),
      configuration_(configuration),
      foldersDirectory_(foldersDirectory),
      lending_(access ? access->lending() : std::make_shared<AccessLending>()) {
    setName("MailChecker");
}

MailChecker::~MailChecker() {
    if (threadAlive()) {
        requestStop();
        join();
    }
    dropQueuedCommands();
}

void MailChecker::releaseParameters(uint32_t id, uintptr_t, intptr_t lParam) {
    releaseCommandObject(id, lParam);
}

void MailChecker::dropQueuedCommands() {
    ThreadMessage message;
    while (takeMessage(message))
        releaseParameters(message.message, message.wParam, message.lParam);
}

void MailChecker::run() {
    stopping_ = false;
    ThreadMessage message;
    while (!isStopRequested()) {
        if (!waitMessage(message, 100))
            continue;
        if (message.message == WM_QUIT)
            break;
        if (isStopRequested() || !awaitAccess()) {
            releaseParameters(message.message, message.wParam, message.lParam);
            break;
        }
        execute(message.message, message.wParam, message.lParam);
    }
    // What was posted to a stopping worker is lost, but its memory is not leaked.
    dropQueuedCommands();
}

void MailChecker::setActiveClient(TcpClient* client) {
    std::lock_guard<std::mutex> hold(clientLock_);
    activeClient_ = client;
}

void MailChecker::abortActiveClient() {
    std::lock_guard<std::mutex> hold(clientLock_);
    if (activeClient_)
        activeClient_->abort();
}

int32_t MailChecker::requestStop() {
    stopping_ = true;
    if (access_)
        access_->abort();
    abortActiveClient();
    // WM_QUIT goes in before the flag: a worker that leaves on the flag then
    // finds the quit in its queue and drops it, so a later start is not
    // ended by a stale quit.
    post(WM_QUIT, 0, 0);
    return Thread::requestStop();
}

void MailChecker::onTerminate() {
    stopping_ = true;
    if (access_)
        access_->abort();
    abortActiveClient();
    post(WM_QUIT, 0, 0);
}

int32_t MailChecker::postCommand(uint32_t id, uintptr_t wParam, intptr_t lParam, uint64_t ownerWindow) {
    // A stopped worker still unwinding drops whatever reaches its queue: a
    // command given right after a stop waits for it to end and starts anew.
    for (int i = 0; i < 100 && threadAlive() && stopRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!isRunning()) {
        start();
        for (int i = 0; i < 10 && !isRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const char* failure = WorkerText::WorkerNotRunning;
    if (isRunning()) {
        for (int i = 0; i < 10; ++i) {
            if (post(id, wParam, lParam))
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        failure = WorkerText::CommandNotPosted;
    }
    releaseParameters(id, wParam, lParam);
    showMessageBox(ownerWindow, failure, "", MB_OK | MB_ICONERROR);
    return 1;
}

int32_t MailChecker::stopFromWindow(uint64_t ownerWindow) {
    if (!isRunning())
        return 0;
    if (!stopRequested()) {
        requestStop();
        return 0;
    }
    int answer = showMessageBox(ownerWindow,
                                WorkerText::StopQuestion,
                                WorkerText::BoxTitle, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND);
    if (answer != IDYES)
        return 0;
    terminate();
    return 1;
}

void MailChecker::log(const String& text) {
    handOverHeaders();
    postOwned<uintptr_t>(std::make_unique<String>(text), [&](uintptr_t copy) {
        return window_->postToWindow(MailboxNotify::LogLine, copy, 0);
    });
}

bool MailChecker::lendWith(uint32_t notification, int32_t n, intptr_t lParam) {
    lending_->lend();
    if (window_->postToWindow(notification, static_cast<uintptr_t>(n), lParam))
        return true;
    lending_->takeBack();
    drainAccess();
    return false;
}

bool MailChecker::awaitAccess() {
    if (!lending_->isLent())
        return true;
    log(WorkerText::WaitingForReader);
    bool whole = true;
    // A stop leaves the loan out: the loader may still be reading, and
    // whoever uses the access next waits for it in turn.
    if (!lending_->waitForReturn([this] { return stopRequested(); }, whole))
        return false;
    // A loader that stopped early leaves the rest of the response on the
    // connection; the next command must not take it for its own answer.
    if (whole || drainAccess())
        return true;
    // The connection is out of step with the server: no command can run on
    // it. Ending it through the QUIT still commits the session's moves on
    // a server that is only slow; one that is gone keeps its messages.
    readerBrokeOff_ = true;
    if (access_->isConnected()) {
        log(WorkerText::ReaderLeftConnectionBroken);
        log(access_->errorText());
        endSession();
    }
    return true;
}

bool MailChecker::needsConnection(uint32_t id) {
    switch (id) {
    case MailCommand::Check:
    case MailCommand::Preview:
    case MailCommand::Open:
    case MailCommand::OpenAs:
    case MailCommand::Forward:
    case MailCommand::Copy:
    case MailCommand::Delete:
    case MailCommand::Detail:
    case MailCommand::Send:
    case MailCommand::CopyMany:
    case MailCommand::DeleteMany:
        return true;
    default:
        return false;
    }
}

void MailChecker::execute(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    int32_t n = static_cast<int32_t>(wParam);
    bool connected = access_->isConnected();
    if (!connected && readerBrokeOff_ && needsConnection(id))
        log(WorkerText::NotConnectedSkipped);
    switch (id) {
    case MailCommand::Connect:
        connect();
        break;
    case MailCommand::Disconnect:
        if (connected)
            disconnect();
        break;
    case MailCommand::Check:
        if (connected)
            check();
        break;
    case MailCommand::Preview:
        if (connected)
            preview(n, lParam);
        break;
    case MailCommand::Open:
        if (connected)
            open(n);
        break;
    case MailCommand::OpenAs: {
        auto request = takeCommandObject<MailCommand::OpenAs>(lParam);
        if (connected && request)
            openAs(n, request.get());
        break;
    }
    case MailCommand::Forward:
        if (connected)
            forward(n);
        break;
    case MailCommand::Copy: {
        auto job = takeCommandObject<MailCommand::Copy>(lParam);
        if (connected && job)
            copy(n, *job);
        break;
    }
    case MailCommand::Delete:
        if (connected)
            remove(n, lParam != 0);
        break;
    case MailCommand::Detail:
        if (connected)
            detail(n);
        break;
    case MailCommand::Ping:
        ping();
        break;
    case MailCommand::Send: {
        auto jobs = takeCommandObject<MailCommand::Send>(lParam);
        if (connected && jobs)
            send(n, jobs.get());
        break;
    }
    case MailCommand::RelaySendAll:
        window_->postToWindow(MailboxNotify::SendAllNow, wParam, lParam);
        break;
    case MailCommand::CloseWhenDone:
        closeWhenDone();
        break;
    case MailCommand::RelayDownloadAll:
        window_->postToWindow(MailboxNotify::DownloadAllNow, 0, 0);
        break;
    case MailCommand::CopyMany: {
        auto jobs = takeCommandObject<MailCommand::CopyMany>(lParam);
        if (connected && jobs)
            copyMany(n, jobs.get());
        break;
    }
    case MailCommand::DeleteMany: {
        auto jobs = takeCommandObject<MailCommand::DeleteMany>(lParam);
        if (connected && jobs)
            deleteMany(n, jobs.get());
        break;
    }
    case MailCommand::RelayEmpty:
        window_->postToWindow(MailboxNotify::EmptyNow, 0, 0);
        break;
    case MailCommand::SetNewCount:
        setNewCount(n);
        break;
    default:
        log(String(WorkerText::UnknownCommandPrefix) + String::fromInt(id));
        break;
    }
}

bool MailChecker::drainAccess() {
    // A response that has already ended must not be read on: the next
    // read would wait for a line the server never sends.
    String line;
    while (!access_->atEnd() && access_->nextLine(line)) {
    }
    return !access_->readFailed();
}

void MailChecker::raiseReadMark(int32_t n) {
    if (window_->readMark() < n)
        window_->setReadMark(n);
}

String progressText(int64_t bytes, int64_t size) {
    String kilobytes = String::fromInt(bytes / 1024) + "K";
    if (size <= 0)
        return kilobytes;
    return String::fromInt(bytes * 100 / size) + "% (" + kilobytes.view() + ")";
}

int64_t progressSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

int32_t MailChecker::makeMovesDurable() {
    if (movesToSync_.empty())
        return 0;
    int32_t error = syncFolderFiles(movesToSync_);
    movesToSync_.clear();
    return error;
}
