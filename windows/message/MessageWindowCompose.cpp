// The message window's editing: sender and signature, recipient and
// attachment rows, the character counter, and the draft the operations use.
#include <QApplication>
#include <QWidget>
#include "config/Configuration.h"
#include "mail/DisplayText.h"
#include "windows/AppServices.h"
#include "ui/GuiThread.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"

namespace {
// These labels are also the stored form of the kind: kindOf reads them back from column 0, so a
// label changed here must change there too.
const char* kindText(int kind) {
    switch (kind) {
    case RecipientCc: return "Cc";
    case RecipientBcc: return "Ccn";
    default: return "A";
    }
}

// Text that is neither "Cc" nor "Ccn" counts as a To recipient, which mirrors the default branch
// of kindText.
int kindOf(const String& text) {
    if (text.equals("Cc")) return RecipientCc;
    if (text.equals("Ccn")) return RecipientBcc;
    return RecipientTo;
}
}  // namespace

// In kMessageModeReply the box stays empty. In the other modes it gets the alias of the default
// news or mail signature, if one is set.
void MessageWindow::putDefaultSender() {
    senderBox_.setText("");
    if (mode_ == kMessageModeReply) return;
    const Signature* s = news_ ? config().defaultNewsSignature : config().defaultMailSignature;
    if (s) senderBox_.setText(s->alias);
}

// The signature is looked up by what the sender box holds now, so the sender must be set before
// this is called. With asked true, a signature not marked automatic is added as well; an empty one
// never is.
String MessageWindow::withSignature(const String& text, bool asked) const {
    const Signature* s = app_.configuration().findSignature(configName(senderBox_.textUtf8()).view());
    if (!s || (!s->autoSignature && !asked) || s->text.isEmpty()) return text;
    return text + "\r\n" + shownName(s->text).view() + "\r\n";
}

void MessageWindow::insertSignature(bool asked) {
    const String current = text_.textUtf8();
    const String signed_ = withSignature(current, asked);
    // withSignature either returns the text as it was or appends to it, so equal sizes mean
    // nothing was added and the box need not be rewritten.
    if (signed_.size() != current.size()) text_.setTextUtf8(signed_);
}

void MessageWindow::updateCounter() {
    const int count = subject_.textLength() + text_.textLength();
    const String shown = String::fromInt(count);
    if (shown == lastCounter_) return;
    const bool first = lastCounter_.isEmpty();
    lastCounter_ = shown;
    counter_.setText(shown);
    // The first count only fills lastCounter_. With a subject of 5 and a text of 7, "12" is shown
    // and nothing is marked; a later "13" marks the message modified, unless it is still loading.
    if (!first && initialized_ && !loading_) modified_ = true;
}

void MessageWindow::addRecipientRow(int kind, const String& text) {
    const int row = recipients_.insertItem(-1);
    recipients_.setItemText(row, 0, kindText(kind));
    recipients_.setItemText(row, 1, text);
}

// An empty entry adds no row, but the focus moves to the entry either way.
void MessageWindow::addRecipientFromEntry(int kind) {
    const String typed = recipientEntry_.textUtf8();
    if (!typed.isEmpty()) {
        addRecipientRow(kind, typed);
        recipientEntry_.setText("");
    }
    recipientEntry_.setFocus();
}

void MessageWindow::clearRecipientRows() { recipients_.deleteAll(); }

std::vector<RecipientRow> MessageWindow::recipientRows() {
    std::vector<RecipientRow> rows;
    for (int i = 0; i < recipients_.count(); ++i)
        rows.push_back({kindOf(recipients_.getItemText(i, 0)), recipients_.getItemText(i, 1)});
    return rows;
}

std::vector<String> MessageWindow::recipientCandidates() {
    std::vector<String> entries;
    for (int i = 0; i < recipientEntry_.count(); ++i) entries.push_back(shownName(recipientEntry_.itemText(i)));
    return entries;
}

int MessageWindow::addAttachmentRow(const String& size, const String& name, const String& path) {
    const int row = attachments_.insertItem(-1);
    attachments_.setItemText(row, kAttachmentNameColumn, name);
    setAttachmentRow(row, size, path);
    return row;
}

// The path column holds only a displayable form. The exact path, needed to open the file, is kept
// in attachmentPaths_ under the row's key, since row numbers shift when a row above is deleted.
void MessageWindow::setAttachmentRow(int row, const String& size, const String& path) {
    attachments_.setItemText(row, kAttachmentSizeColumn, size);
    attachments_.setItemText(row, kAttachmentPathColumn, displayText(path.view()));
    const ListView::Key key = attachments_.getItemKey(row);
    std::lock_guard<std::mutex> hold(attachmentPathsLock_);
    attachmentPaths_[key] = path;
}

// Gives an empty string when the row has no key or no stored path; selectedAttachment and draft
// both treat that as no attachment.
String MessageWindow::attachmentPath(int row) const {
    const ListView::Key key = attachments_.getItemKey(row);
    std::lock_guard<std::mutex> hold(attachmentPathsLock_);
    auto found = attachmentPaths_.find(key);
    return key != 0 && found != attachmentPaths_.end() ? found->second : String();
}

void MessageWindow::clearAttachmentRows() {
    attachments_.deleteAll();
    std::lock_guard<std::mutex> hold(attachmentPathsLock_);
    attachmentPaths_.clear();
}

// This is more than a read: an address still being typed first becomes a To row, so it is not
// lost, and the focus moves to the entry.
MessageDraft MessageWindow::draft() {
    addRecipientFromEntry(RecipientTo);
    MessageDraft d;
    d.news = news_;
    // Message text, UTF-8 and whole: the charset is chosen when it is written.
    d.sender = senderBox_.textUtf8();
    d.recipients = recipientRows();
    d.subject = subject_.textUtf8();
    d.text = text_.textUtf8();
    d.provider = providerBox_.text();
    d.keepCopy = isItemChecked(kKeepCopyBox);
    const int folder = folderList_.currentIndex();
    // Each item's data is taken as a Mailbox pointer; with no folder selected the copy folder is
    // null.
    d.copyFolder = folder >= 0 ? reinterpret_cast<Mailbox*>(folderList_.itemData(folder)) : nullptr;
    d.date = date_.text();
    d.references = references_;
    for (int i = 0; i < attachments_.count(); ++i) {
        Attachment a{attachments_.getItemText(i, kAttachmentNameColumn), attachmentPath(i)};
        if (!a.path.isEmpty()) d.attachments.push_back(a);
    }
    d.received = received();
    return d;
}

// Only the pointer is swapped under the lock. A caller that took the earlier message through
// received() keeps it alive, and as it is const, a change means setting a new copy, as forward()
// does.
void MessageWindow::setReceived(std::shared_ptr<const ReceivedMessage> received) {
    std::lock_guard<std::mutex> hold(receivedLock_);
    received_ = std::move(received);
}

std::shared_ptr<const ReceivedMessage> MessageWindow::received() const {
    std::lock_guard<std::mutex> hold(receivedLock_);
    return received_;
}

int MessageWindow::focusedListId() const {
    int id = 0;
    gui::invoke([&] {
        QWidget* focus = QApplication::focusWidget();
        for (int list : {kRecipientList, kAttachmentList}) {
            // The focus may sit on a child of the list's widget, so ancestors count too. With
            // neither list focused, id stays 0 and the last focused list is used.
            QWidget* w = controlWidget(list);
            if (w && focus && (focus == w || w->isAncestorOf(focus))) id = list;
        }
    });
    return id ? id : lastFocusedList_;
}

void MessageWindow::deleteSelectedRow() {
    ListView& list = focusedListId() == kAttachmentList ? attachments_ : recipients_;
    const int row = list.firstSelected();
    if (row < 0) return;
    // The key has to be read before the row is deleted; afterwards the same row number could name
    // the next attachment, and the wrong path would be erased.
    const ListView::Key key = list.getItemKey(row);
    list.deleteItem(row);
    if (&list != &attachments_) return;
    std::lock_guard<std::mutex> hold(attachmentPathsLock_);
    attachmentPaths_.erase(key);
}
