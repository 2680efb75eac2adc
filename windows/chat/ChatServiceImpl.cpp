/*
 * Runs the chat as two parts, a listener that receives on a port and a thread that owns the chat
 * window, with desk_ carrying what the listener gets to the window. Ports and the enabled switch
 * are read from the configuration when a part is started, so changed settings need a restart.
 * Stopping goes listener first, window thread second, because the listener's handler reaches into
 * the window through the desk. The window can also run while the listener is off.
 */
#include "windows/chat/ChatServiceImpl.h"

#include "base/MessageBox.h"
#include "base/WaitStep.h"
#include "config/Configuration.h"
#include "platform/SystemError.h"
#include "ui/Window.h"
#include "windows/AppServices.h"
#include "windows/chat/ChatMessages.h"
#include "windows/chat/ChatWindowThread.h"

namespace {
constexpr int kStopLimitMs = 500;
constexpr int kPollMs = 10;
// How long a listener that had to be ended by force may take to unwind
// before its window thread is left to the end of the program.
constexpr int kUnwindLimitMs = 2000;
}  // namespace

std::unique_ptr<ChatService> createChatService(AppServices& app) { return std::make_unique<ChatServiceImpl>(app); }

ChatServiceImpl::ChatServiceImpl(AppServices& app) : app_(app), desk_(app), handler_(desk_) {
    listener_.setup(app.configuration().chat.receivePort, &handler_, app.addressBook());
}

// Stops both parts here because members are destroyed in reverse order, which would take
// windowThread_ away before the listener that may still use it.
ChatServiceImpl::~ChatServiceImpl() { stop(kStopLimitMs); }

// The listener gets the values at once, but the window gets them only when its thread is created,
// so call this before start.
void ChatServiceImpl::setTestNetwork(const String& localAddress, ChatResolver* resolver) {
    localAddress_ = localAddress;
    resolver_ = resolver;
    listener_.setLocalAddress(localAddress);
    listener_.setResolver(resolver);
}

ChatWindow* ChatServiceImpl::window() const { return windowThread_ ? windowThread_->window() : nullptr; }

bool ChatServiceImpl::isRunning() const { return windowThread_ && windowThread_->window(); }

bool ChatServiceImpl::startWindowThread() {
    // A live window is kept with the setup it was created from; another send port reaches it only
    // through a stop and a new start.
    if (isRunning()) return true;
    ChatWindowSetup setup;
    setup.book = app_.addressBook();
    setup.sendPort = app_.configuration().chat.sendPort;
    setup.localAddress = localAddress_;
    setup.resolver = resolver_;
    auto thread = std::make_unique<ChatWindowThread>(setup);
    if (thread->startAndWait() != 0) return false;
    windowThread_ = std::move(thread);
    desk_.setWindowThread(windowThread_.get());
    return true;
}

bool ChatServiceImpl::startListener() {
    if (listener_.isRunning()) return true;
    const int32_t port = app_.configuration().chat.receivePort;
    listener_.setPort(port);
    // Drops a cancel left from an earlier stop, which would otherwise answer the first new
    // question with "no".
    desk_.allowRequests();
    int32_t rc = listener_.start();
    if (rc == 0) {
        noticeShownForPort_ = -1;
        return true;
    }
    if (!listener_.failedToOpen()) {
        showMessageBox(app_.mainWindowHandle(), "Impossibile far ripartire il servizio del chat; riavvare il programma.",
                       "", MB_ICONERROR);
    } else if (noticeShownForPort_ != port) {
        noticeShownForPort_ = port;
        showMessageBox(app_.mainWindowHandle(),
                       "Impossibile ricevere messaggi di chat sulla porta " + String::fromInt(port) + ": " +
                           systemErrorText(rc) + ". Cambiare la porta nelle impostazioni del chat.",
                       "", MB_ICONERROR);
    }
    return false;
}

bool ChatServiceImpl::start() {
    if (!app_.configuration().chat.enabled) return false;
    // The result tells of the listener alone: it is started even when the window could not be
    // created.
    startWindowThread();
    return startListener();
}

void ChatServiceImpl::stopListener(int timeLimitMs) {
    listener_.stop(timeLimitMs);
    // At most 200 waits of 10 ms. The thread may still be alive afterwards, which stopWindowThread
    // checks for.
    for (int waited = 0; listener_.threadAlive() && waited < kUnwindLimitMs; waited += kPollMs) waitStep(kPollMs);
}

void ChatServiceImpl::stopWindowThread(int timeLimitMs) {
    if (!windowThread_) return;
    windowThread_->stop(timeLimitMs);
    // The desk lets go of the pointer before the object can be destroyed, so later calls through
    // it find null.
    desk_.setWindowThread(nullptr);
    if (listener_.threadAlive()) {
        // The listener still unwinds and may touch the window thread.
        (void)windowThread_.release();
        return;
    }
    windowThread_.reset();
}

void ChatServiceImpl::stop(int timeLimitMs) {
    stopListener(timeLimitMs);
    stopWindowThread(timeLimitMs);
}

bool ChatServiceImpl::setReceiving(bool on) {
    if (!on) {
        stopListener(kStopLimitMs);
        return true;
    }
    // Receiving can be switched on only while the window exists; switching it off leaves the
    // window running.
    if (!app_.configuration().chat.enabled || !isRunning()) return false;
    return startListener();
}

void ChatServiceImpl::showWindow() {
    if (ChatWindow* w = window()) w->present();
}

void ChatServiceImpl::reloadContacts() {
    // Posted rather than called, so the list is rebuilt in the window's own message handling.
    if (ChatWindow* w = window()) w->post(WM_CHAT_RELOAD_CONTACTS, 0, 0);
}

void ChatServiceImpl::restart() {
    stop(kStopLimitMs);
    listener_.setPort(app_.configuration().chat.receivePort);
    if (!app_.configuration().chat.enabled) return;
    noticeShownForPort_ = -1;   // the user has just chosen: say again what fails
    startListener();
    startWindowThread();
}
