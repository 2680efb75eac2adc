/*
 * Routes a received message by the state of the chat window, keeping no state between messages;
 * every effect goes through desk_.
 */
#include "chat/ChatRequest.h"

String chatRequestQuestion(const String& senderName) {
    return "Richiesta di chat da parte di '" + senderName + "'.";
}

void ChatMessageHandler::onChatMessage(const String& senderName, const String& text) {
    if (!desk_.isWindowThreadRunning()) return;
    if (desk_.isWindowVisible()) {
        if (!desk_.isWindowInFront()) desk_.alertUser();
        desk_.showInWindow(senderName, text);
        return;
    }
    desk_.alertUser();
    // Sent before the question, because askChatRequest returns only with the outcome.
    desk_.sendReply(senderName, chatreply::kPending);
    if (desk_.askChatRequest(chatRequestQuestion(senderName))) {
        desk_.sendReply(senderName, chatreply::kAccepted);
        desk_.bringWindowForward();
        desk_.showInWindow(senderName, text);
    } else {
        // A cancelled question ends here too, and the text is not shown.
        desk_.sendReply(senderName, chatreply::kExpired);
    }
}
