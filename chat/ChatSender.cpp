/*
 * Sends one chat message on its own thread and reports each stage to an optional progress object.
 * run() turns the recipient into a host, connects, sends, echoes the text, then closes the
 * connection and publishes the outcome. sendChatAndWait() drives the same path without progress
 * and reads the outcome once the thread has ended.
 */
#include "chat/ChatSender.h"

#include "base/WaitStep.h"
#include "chat/ChatResolver.h"
#include "chat/ChatSenderName.h"

namespace {
constexpr int kHalfWay = 50;
constexpr int kDone = 100;
constexpr int kPollMs = 10;
}  // namespace

ChatSender::ChatSender(const String& recipient, const String& text, const ChatSendSetup& setup, ChatProgress* progress)
    : recipient_(recipient), text_(text), setup_(setup), progress_(progress) {}

ChatSender::~ChatSender() {
    // The abort comes first because join() waits for run() to end. Both happen here, while the
    // members run() uses still exist.
    client_.abort();
    join();
}

void ChatSender::say(const String& text) {
    if (progress_) progress_->setText(text);
}

void ChatSender::run() {
    if (progress_) progress_->reset();
    say("Connessione in corso...");
    String host = recipient_;
    String computer;
    // A recipient that matches no alias is used as the host itself.
    if (computerOfAlias(setup_.book, recipient_, computer)) host = computer;
    ChatResolver& resolver = setup_.resolver ? *setup_.resolver : systemChatResolver();
    bool success = false;
    if (client_.connect(host, setup_.sendPort, setup_.localAddress, resolver) != 0) {
        say("Connessione fallita a " + host + ".");
    } else if (!isStopRequested()) {
        if (progress_) progress_->setProgress(kHalfWay);
        say("Invio messaggio in corso...");
        if (client_.sendMessage(text_) != 0) {
            say(host + " ha rifiutato il messaggio.");
        } else {
            say("Messaggio inviato.");
            if (progress_) progress_->setProgress(kDone);
            if (setup_.echo) setup_.echo->echoSent(text_);
            success = true;
        }
    }
    client_.close();
    // Stored before complete() is called, so whoever reacts to the completion already reads the
    // final result.
    delivered_ = success;
    if (progress_) progress_->complete(success);
}

bool sendChatAndWait(const String& recipient, const String& text, const ChatSendSetup& setup) {
    ChatSender sender(recipient, text, setup, nullptr);
    if (sender.start() != 0) return false;
    while (sender.isRunning()) waitStep(kPollMs);
    sender.join();
    return sender.delivered();
}
