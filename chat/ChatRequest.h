#pragma once
// What happens to a received message (on the listener's thread). With the
// chat window shown it goes straight into the history (with an alert when
// the window is not in front). With the window hidden it is a chat request:
// the sender is told "(Kesto) Richiesta in corso (10 secondi)...", a
// ten-second question asks the user, and the sender then gets exactly one of
// "(Kesto) Richiesta accettata..." (the window comes up with the message) or
// "(Kesto) Richiesta scaduta...". Without a chat window thread the message is
// dropped unanswered.

#include <atomic>
#include "base/String.h"
#include "chat/MessageListener.h"

// The chat window's side, as the request handling needs it.
class ChatDesk {
public:
    virtual ~ChatDesk() = default;
    virtual bool isWindowThreadRunning() = 0;
    virtual bool isWindowVisible() = 0;
    virtual bool isWindowInFront() = 0;
    // The tones of a chat arrival and, when set, the chat's run file.
    virtual void alertUser() = 0;
    // Hands the message to the chat window's history.
    virtual void showInWindow(const String& senderName, const String& text) = 0;
    // Shows the window normally, in front, raised above the others.
    virtual void bringWindowForward() = 0;
    // The ten-second question; true when the user accepted.
    virtual bool askChatRequest(const String& question) = 0;
    // Ends a question under way as not accepted (any thread).
    virtual void cancelRequest() = 0;
    // An automatic reply, sent without a progress dialog; waits until done.
    virtual void sendReply(const String& recipient, const String& text) = 0;
};

namespace chatreply {
constexpr const char* kPending = "(Kesto) Richiesta in corso (10 secondi)...";
constexpr const char* kAccepted = "(Kesto) Richiesta accettata...";
constexpr const char* kExpired = "(Kesto) Richiesta scaduta...";
}  // namespace chatreply

// The seconds the chat request waits for the user.
constexpr int kChatRequestSeconds = 10;

String chatRequestQuestion(const String& senderName);

class ChatMessageHandler : public ChatMessageSink {
public:
    explicit ChatMessageHandler(ChatDesk& desk) : desk_(desk) {}
    void onChatMessage(const String& senderName, const String& text) override;
    void cancelPending() override { desk_.cancelRequest(); }

private:
    ChatDesk& desk_;
};
