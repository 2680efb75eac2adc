// Turning the shown message into a reply or a forward, in the same window.
#include "config/Configuration.h"
#include "ui/ConfirmDialog.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/ReceivedMessage.h"
#include "windows/message/ReplyRules.h"

namespace {
std::vector<String> rowTexts(const std::vector<RecipientRow>& rows) {
    std::vector<String> texts;
    for (const RecipientRow& r : rows) texts.push_back(r.text);
    return texts;
}
}  // namespace

// The sender identity of an answer: the one signature the recipients name,
// else the default sender.
static void chooseIdentity(MessageWindow& w) {
    String alias = identityFromRecipients(w.config(), rowTexts(w.recipientRows()));
    if (alias.isEmpty()) w.putDefaultSender();
    else w.senderBox().setText(alias);
}

void MessageWindow::reply(bool toAll) {
    const String sender = senderBox_.textUtf8();
    int mode = kMessageModeReplyAll;
    if (!toAll) {
        mode = kMessageModeReply;
        if (!replyTo_.isEmpty() && !replyTo_.equalsIgnoreCase(forms_.recipientForm(sender, news_).view())) {
            ConfirmDialog ask;
            if (ask.create(ownerLoop(), this, "", ConfirmDialog::Question) != 0) return;
            // The sender and the Reply-To are message text (UTF-8).
            ask.setCheckBox(false, "&Rispondere a.");
            ask.setTextsUtf8("Il mittente e' " + sender + ". Rispondere?", "&Rispondere a " + replyTo_ + ".");
            const int answer = ask.runModal();
            const bool toReplyTo = ask.isChecked();
            ask.destroy();
            if (answer != 1) return;
            if (toReplyTo) mode = kMessageModeReplyTo;
        }
    }
    mode_ = mode;
    modified_ = true;
    setReceived(nullptr);   // a reply quotes; it keeps nothing of the message
    forgetSourceFile();
    restorePreselectedProvider();
    checkItem(kKeepCopyBox, true);
    addRecipientFromEntry(RecipientTo);

    const bool wasNews = news_;
    const String answered = forms_.senderForm(mode == kMessageModeReplyTo ? replyTo_ : sender);
    date_.setText("");
    if (news_) putDefaultSender();
    else chooseIdentity(*this);
    if (!(wasNews && mode == kMessageModeReplyAll)) {
        recipientEntry_.setTextUtf8(forms_.receivedAddressDisplay(answered, false));
    }
    if (mode == kMessageModeReplyAll) {
        // The user's own addresses go too, as when a reply to all is loaded:
        // an answer to all is not also sent back to oneself.
        const String own = senderBox_.textUtf8();
        for (int i = recipients_.count() - 1; i >= 0; --i) {
            const String row = recipients_.getItemText(i, 1);
            if (row.equalsIgnoreCase(own.view()) || forms_.isOwnAddress(row) || config().findSignature(configName(row).view()))
                recipients_.deleteItem(i);
        }
    } else {
        clearRecipientRows();
    }
    if (!news_) references_.clear();
    replyTo_.clear();
    clearAttachmentRows();
    subject_.setTextUtf8(replySubject(subject_.textUtf8()));

    String text = quoteLines(text_.textUtf8());
    if (mode == kMessageModeReplyAll) text = answered + kWroteSuffix + "\r\n" + text.view();
    // A reply to the sender of a news article goes by mail.
    if (wasNews && mode != kMessageModeReplyAll) {
        applyNewsMode(false);
        references_.clear();
    }
    text_.setTextUtf8(withSignature(text, false));
    updateCounter();
}

void MessageWindow::forward() {
    modified_ = true;
    mode_ = kMessageModeForward;
    // The forward keeps the received text and parts, not the header fields.
    if (std::shared_ptr<const ReceivedMessage> r = received()) {
        auto parts = std::make_shared<ReceivedMessage>(*r);
        parts->hasFields = false;
        setReceived(parts);
    }
    forgetSourceFile();
    restorePreselectedProvider();
    checkItem(kKeepCopyBox, true);
    addRecipientFromEntry(RecipientTo);

    const MessageDraft d = draft();
    ForwardedFields f;
    f.sender = forms_.headerSenderForm(d.sender, d.news);
    f.to = forms_.recipientForms(d.recipientsOf(RecipientTo), d.news, ", ");
    f.cc = forms_.recipientForms(d.recipientsOf(RecipientCc), d.news, ", ");
    if (d.news) f.newsgroups = f.to;
    f.date = d.date;
    f.subject = d.subject;
    if (d.news) f.to.clear();

    date_.setText("");
    if (news_) {
        applyNewsMode(false);
        putDefaultSender();
    } else {
        chooseIdentity(*this);
    }
    String text = withSignature(String(), false);
    text += "\r\n\r\n";
    text += forwardHeader(f).view();
    text += d.text.view();
    text_.setTextUtf8(text);
    recipientEntry_.setText("");
    clearRecipientRows();
    references_.clear();
    replyTo_.clear();
    subject_.setTextUtf8(forwardSubject(d.subject));
    updateCounter();
}
