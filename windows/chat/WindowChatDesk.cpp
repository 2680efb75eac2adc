/*
 * Gives the chat request handling its access to the window through thread_, which is not owned and
 * may be null. Each method loads the pointer once and tests that copy, so a change to null in
 * between cannot hit it. The question on screen and its cancelling from another thread meet under
 * requestMutex_.
 */
#include "windows/chat/WindowChatDesk.h"

#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "ui/Alerts.h"
#include "ui/FileRunner.h"
#include "ui/MessageDialog.h"
#include "windows/AppServices.h"
#include "windows/chat/ChatWindowThread.h"


bool WindowChatDesk::isWindowThreadRunning() {
    ChatWindowThread* t = thread_.load();
    return t && t->isRunning() && t->window();
}

bool WindowChatDesk::isWindowVisible() {
    ChatWindowThread* t = thread_.load();
    ChatWindow* w = t ? t->window() : nullptr;
    return w && w->isShown();
}

bool WindowChatDesk::isWindowInFront() {
    ChatWindowThread* t = thread_.load();
    ChatWindow* w = t ? t->window() : nullptr;
    return w && w->isActive();
}

void WindowChatDesk::alertUser() {
    const Configuration& config = app_.configuration();
    playAlertTones(AlertChat, config.chatBeeps);
    if (config.runOnChat && !config.chatRunFile.isEmpty()) runFile(config.chatRunFile, "open");
}

void WindowChatDesk::showInWindow(const String& senderName, const String& text) {
    if (ChatWindowThread* t = thread_.load()) t->postIncoming(senderName, text);
}

void WindowChatDesk::bringWindowForward() {
    ChatWindowThread* t = thread_.load();
    ChatWindow* w = t ? t->window() : nullptr;
    if (w) w->bringForward();
}

bool WindowChatDesk::askChatRequest(const String& question) {
    MessageDialog dialog;
    if (dialog.create(nullptr, nullptr, question, kChatRequestSeconds, IDCANCEL) != 0) return false;
    dialog.setTickPeriod(tickMs_.load());
    dialog.setTopmost(true);
    {
        std::lock_guard<std::mutex> hold(requestMutex_);
        // A cancel that came before request_ was set could only leave this flag. Testing it and
        // setting request_ under one lock leaves no gap in which a cancel is lost.
        if (cancelled_) {
            cancelled_ = false;
            dialog.destroy();
            return false;
        }
        request_ = &dialog;
    }
    int32_t result = dialog.run();
    {
        // request_ points to a local dialog, so it is cleared before the dialog is destroyed.
        // cancelRequest calls endModal with the lock held, which keeps the dialog alive for that
        // call.
        std::lock_guard<std::mutex> hold(requestMutex_);
        request_ = nullptr;
        cancelled_ = false;
    }
    dialog.destroy();
    // Anything but OK counts as a refusal, including the IDCANCEL from cancelRequest.
    return result == IDOK;
}

void WindowChatDesk::cancelRequest() {
    std::lock_guard<std::mutex> hold(requestMutex_);
    if (request_) request_->endModal(IDCANCEL);
    else cancelled_ = true;
}

void WindowChatDesk::allowRequests() {
    std::lock_guard<std::mutex> hold(requestMutex_);
    cancelled_ = false;
}

void WindowChatDesk::sendReply(const String& recipient, const String& text) {
    ChatWindowThread* t = thread_.load();
    ChatWindow* w = t ? t->window() : nullptr;
    // Sent without a progress dialog on the calling thread, which waits until it is done; without
    // a window no reply is sent.
    if (w) w->sendChatMessage(recipient, text, false);
}
