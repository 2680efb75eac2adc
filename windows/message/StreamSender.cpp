#include "windows/message/MessageSenders.h"

#include <cstdio>
#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "base/SystemTime.h"
#include "config/Configuration.h"
#include "engine/MailCommands.h"
#include "mail/DisplayText.h"
#include "mail/FolderWriter.h"
#include "mail/MailDate.h"
#include "mail/Message.h"
#include "mail/MessageComposer.h"
#include "base/StringStream.h"
#include "ui/ProgressDialog.h"
#include "windows/AppServices.h"
#include "windows/message/ReceivedMessage.h"

StreamSender::StreamSender(AppServices& app, ProgressDialog& progress, MessageDraft draft, bool send)
    : app_(app), progress_(progress), draft_(std::move(draft)), forms_(app.configuration(), app.addressBook()),
      send_(send) {
    setName("StreamSender");
}

void StreamSender::run() {
    // A bare StreamSender has no sink of its own; the derived runs give one.
    finish(1);
}

bool StreamSender::compose(LineStream& sink, bool send) {
    Message m;
    m.reset();
    const bool news = draft_.news;
    m.subject = draft_.subject;
    m.from = forms_.senderForm(draft_.sender);
    const String to = forms_.recipientForms(draft_.recipientsOf(RecipientTo), news, ",");
    if (news) m.newsgroups = to;
    else m.to = to;
    m.cc = forms_.recipientForms(draft_.recipientsOf(RecipientCc), news, ",");
    m.bcc = forms_.recipientForms(draft_.recipientsOf(RecipientBcc), news, ",");
    m.date = formatMailDate(SystemTime::now());
    m.references = draft_.references;
    m.provider = draft_.provider;
    if (draft_.keepCopy && draft_.copyFolder) m.sentFolder = draft_.copyFolder->name;

    Composition how;
    how.intoFolder = !send;
    how.singlePartEncoding = singlePartEncoding;
    how.textPartEncoding = textPartEncoding;
    how.attachments = draft_.attachments;
    how.stopRequest = &stopRequested_;
    const size_t count = how.attachments.size();
    how.beforeAttachment = [this](size_t i, const String&) {
        progress_.setText("File '" + programText(draft_.attachments[i].name) + "'...");
    };
    how.afterPart = [this, count](size_t written) {
        const size_t attachments = written;   // the text part is 0
        progress_.setProgress(static_cast<int>(60 + (count ? 20 * attachments / count : 0)));
    };
    // The draft is UTF-8: Windows-1252 when everything fits, as mail always
    // went, else UTF-8 with every character the user typed or quoted. What
    // the user left as it was of a received message is written as it stood
    // (its texts are then no UTF-8 to convert).
    String text = draft_.text;
    KeptChoice kept;
    if (draft_.received) kept = keepUnedited(*draft_.received, draft_, m, how, text);
    String none;
    auto unlessKept = [&none](String& field, bool keptField) { return keptField ? &none : &field; };
    // The attachments' names travel in the header's charset too (a kept part
    // keeps its own lines, but it is written from its file when those are gone).
    std::vector<String*> texts = {unlessKept(m.subject, kept.subject), unlessKept(m.from, kept.from),
                                  unlessKept(m.to, kept.to), unlessKept(m.cc, kept.cc), &m.bcc, &m.newsgroups,
                                  unlessKept(text, kept.text)};
    for (Attachment& a : how.attachments) texts.push_back(&a.name);
    how.charset = chooseOutgoingCharset(texts);
    how.cannotOpen = [this](size_t i) {
        // The name as the list shows it; the box speaks the program's own text.
        composeFailure_ = "Impossibile aprire il file '" + programText(draft_.attachments[i].name) + "'.";
        showMessageBox(progress_.handle(), composeFailure_, "Errore", MB_ICONERROR);
    };
    StringStream source(text);
    return writeComposedMessage(m, source, sink, how);
}

bool StreamSender::saveIntoFolder(Mailbox* target, const String& folderName, const String& fileName) {
    progress_.setText("Copia in corso...");
    FolderWriter writer;
    LineStream* stream = nullptr;
    int32_t rc = writer.setUp(app_.foldersDirectory(), target ? target->name : folderName);
    if (rc == 0) rc = target ? writer.createMessage(stream) : writer.openMessage(fileName, stream);
    bool ok = rc == 0 && stream && compose(*stream, false);
    if (ok) ok = writer.close() == 0;
    else writer.discard();
    if (ok && target)
        if (MessageLoop* main = app_.mainLoop())
            main->postToWindow(app_.mainWindowHandle(), MainNotify::FolderWritten, reinterpret_cast<uintptr_t>(target), 1);
    progress_.setText(ok ? "Copia effettuata" : "Copia fallita");
    progress_.setProgress(100);
    return ok;
}

void FolderSaver::run() {
    progress_.reset();
    const bool ok = saveIntoFolder(target_, folderName_, fileName_);
    succeeded_ = ok;
    closesWindow_ = ok && closeWindow_;
    progress_.complete(closesWindow_);
    finish(ok ? 0 : 1);
}

void FileSaver::run() {
    progress_.reset();
    progress_.setText("Salvataggio in corso...");
    FileStream file;
    if (!file.create(path_)) {
        // The reason stays readable in a box; the dialog then tells the end.
        progress_.setText("Impossibile creare il file.");
        showMessageBox(0, "Impossibile creare il file.", "Errore", MB_ICONERROR);
        progress_.setText("Salvataggio fallito");
        progress_.complete(false);
        finish(1);
        return;
    }
    if (isStopRequested()) {
        file.close();
        ::remove(path_.c_str());
        progress_.setText("Salvataggio annullato");
        progress_.complete(false);
        finish(1);
        return;
    }
    progress_.setProgress(40);
    bool ok = compose(file, true);
    ok = file.close() && ok;
    if (!ok) {
        ::remove(path_.c_str());
        progress_.setText(isStopRequested() ? "Salvataggio annullato" : "Salvataggio fallito");
        progress_.complete(false);
        finish(1);
        return;
    }
    progress_.setProgress(100);
    progress_.setText("Salvataggio eseguito");
    succeeded_ = true;
    progress_.complete(false);
    finish(0);
}
