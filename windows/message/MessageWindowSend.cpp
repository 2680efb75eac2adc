// The message window's sending and saving commands, each run by a worker
// under a fresh progress dialog.
#include <unistd.h>
#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/Configuration.h"
#include "ui/FileDialogs.h"
#include "ui/ProgressDialog.h"
#include "ui/SelectionDialog.h"
#include "windows/AppServices.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageLoader.h"
#include "windows/message/MessageSenders.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/SendChecks.h"

namespace {
// Event of the window thread's Subject: the shown message was saved in place.
constexpr int32_t kSavedInPlaceEvent = 1;
}  // namespace

// Runs the sender; the window's flags follow its outcome. True when it succeeded.
static bool runSender(MessageWindow& w, StreamSender& sender, ProgressDialog& progress) {
    w.runWorker(sender, progress);
    if (sender.succeeded()) w.setModified(false);
    if (sender.closesWindow()) w.closeWindow();
    return sender.succeeded();
}

void MessageWindow::send(bool now) {
    MessageDraft d = draft();
    const SendCheckResult checks = checkBeforeSending(config(), d, recipientCandidates());
    if (!confirmSendChecks(handle(), checks)) {
        focusItem(checks.firstControl);
        return;
    }
    Configuration& c = config();
    if (!now && c.outboxFolder) {
        if (!c.findProvider(d.provider.view())) {
            showMessageBox(handle(), "Per l'invio differito specificare un provider dall'elenco.", "Errore", MB_ICONERROR);
            return;
        }
        if (!sourceFolder_.isEmpty() && sourceFolder_.equalsIgnoreCase(c.outboxFolder->name.view())) {
            saveInPlaceOrFolder();
            return;
        }
        saveInFolder(c.outboxFolder, true, MessagePart::Encoding8bit);
        return;
    }
    SendTarget target;
    if (!parseSendTarget(d.provider, d.news, c, target)) {
        showMessageBox(handle(), "Porta non valida: " + d.provider + ".", "Errore", MB_ICONERROR);
        focusItem(kProviderBox);
        return;
    }
    ProgressDialog progress;
    bool sent;
    if (d.news) {
        NntpSender sender(app_, progress, std::move(d));
        sent = runSender(*this, sender, progress);
    } else {
        SmtpSender sender(app_, progress, std::move(d));
        sent = runSender(*this, sender, progress);
    }
    if (sent) removeSentOutboxMessage();
}

// A message of the outbox sent at once is no longer waiting: left there, the
// next sending of the outbox would send it a second time.
void MessageWindow::removeSentOutboxMessage() {
    const Mailbox* outbox = config().outboxFolder;
    if (!outbox || sourceFolder_.isEmpty() || !sourceFolder_.equalsIgnoreCase(outbox->name.view())) return;
    // The name comes from the folder's own listing: a bare file name.
    if (sourceFile_.isEmpty() || sourceFile_.find('/') >= 0 || sourceFile_ == "." || sourceFile_ == "..") return;
    const String directory = app_.foldersDirectory() + outbox->name.view();
    if (::unlink((directory + "/" + sourceFile_.view()).c_str()) != 0) return;
    syncDirectory(directory);
    forgetSourceFile();
    // The outbox's window, when open, lists it again.
    if (savedNotice_) savedNotice_->notify(kSavedInPlaceEvent, nullptr);
}

bool MessageWindow::saveInPlaceOrFolder() {
    if (sourceFolder_.isEmpty()) {
        Mailbox* folder = chooseFolder(this, config());
        return folder && saveInFolder(folder, true, MessagePart::EncodingQuotedPrintable);
    }
    ProgressDialog progress;
    FolderSaver saver(app_, progress, draft(), nullptr, sourceFolder_, sourceFile_, true);
    saver.singlePartEncoding = saver.textPartEncoding = MessagePart::EncodingQuotedPrintable;
    const bool ok = runSender(*this, saver, progress);
    if (ok && savedNotice_) savedNotice_->notify(kSavedInPlaceEvent, nullptr);
    return ok;
}

bool MessageWindow::saveInFolder(Mailbox* folder, bool closeAfter, int encoding) {
    ProgressDialog progress;
    FolderSaver saver(app_, progress, draft(), folder, String(), String(), closeAfter);
    saver.singlePartEncoding = saver.textPartEncoding = encoding;
    return runSender(*this, saver, progress);
}

void MessageWindow::saveToFile() {
    String path;
    const FileFilter filter = {{"e-mail (*.eml)", "*.eml"}, {"Testo", "*.txt"}};
    if (!chooseFileToSave(this, path, filter, "")) return;
    ProgressDialog progress;
    FileSaver saver(app_, progress, draft(), path);
    runSender(*this, saver, progress);
}

void MessageWindow::openFromFile() {
    String path;
    const FileFilter filter = {{"E-Mail (*.eml)", "*.eml"}, {"*.*", "*.*"}};
    if (!chooseFileToOpen(this, path, filter, "")) return;
    // The file's message is not the folder's: "Salva" must not write over it.
    forgetSourceFile();
    loader_->loadFile(path);
}

void MessageWindow::loadFromStream(LineStream* source, int64_t size) {
    if (!source) {
        giveLoanBack(false);
        return;
    }
    loader_->loadStream(source, size);
}
