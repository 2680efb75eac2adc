// The mailbox window's reading side: the preview of the selected row, and
// the message windows opened on what the worker retrieved.
#include <atomic>
#include <memory>
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "mail/Address.h"
#include "ui/ConfirmDialog.h"
#include "ui/FontChoice.h"
#include "windows/AppServices.h"
#include "windows/mailbox/MessageWindowLauncher.h"
#include "windows/mailbox/MailboxControls.h"
#include "windows/mailbox/MailboxWindow.h"

namespace {

// The worker's access, lent to one message window's loader. Given back
// once, from whichever thread the loader ends on; the worker waits for it.
class WorkerLoan : public AccessLoan {
public:
    // Sharing ownership keeps the lending alive until the loader is done, even if the mailbox
    // window has let go of it.
    WorkerLoan(std::shared_ptr<AccessLending> lending, uint64_t number)
        : lending_(std::move(lending)), number_(number) {}
    // The object deletes itself here, so it must come from new, and its pointer is dead once the
    // call returns.
    void giveBack(bool whole) override {
        if (given_.exchange(true))
            return;
        lending_->giveBack(number_, whole);
        delete this;
    }

private:
    std::shared_ptr<AccessLending> lending_;
    uint64_t number_;
    std::atomic<bool> given_{false};
};

// The limit itself still opens without a question: 4096 passes, 4097 asks.
constexpr int32_t kLongMessage = 4096;

}  // namespace

// Only the addresses are compared, without regard to case, so a different display name around the
// same address is no difference. An empty Reply-To counts as the same sender.
bool MailboxWindow::replyToDiffers(const MailboxRow& row) {
    if (row.replyTo().empty())
        return false;
    return !extractAddress(row.replyTo()).equalsIgnoreCase(extractAddress(row.from()).view());
}

void MailboxWindow::previewSelection() {
    int selected = list_.selectedCount();
    if (selected >= 2) {
        preview_.setText("--- Anteprima disabilitata per selezione multipla ---");
        return;
    }
    // With nothing selected the preview keeps its present text.
    if (selected != 1)
        return;
    bool body = isItemChecked(MailboxControl::WithBody);
    bool header = isItemChecked(MailboxControl::WithHeader);
    if (!body && !header) {
        preview_.setText("--- Anteprima disabilitata ---");
        return;
    }
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    connectFirst();
    // The two boxes are independent bits, and at least one is set by now.
    intptr_t flags = (body ? PreviewFlags::WithBody : 0) | (header ? PreviewFlags::WithRawHeader : 0);
    postCommand(MailCommand::Preview, static_cast<uintptr_t>(n), flags);
}

// Only asks the worker for the message; the window opens later, when OpenedAs or a similar notice
// reaches openMessageWindowFor. News articles, and numbers whose row is gone, skip the question
// about length.
void MailboxWindow::openRequest(int32_t kind) {
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    const MailboxRow* row = list_.row(n);
    bool previewOnly = false;
    if (row && !row->isNews() && row->size > kLongMessage) {
        if (!confirm("Il messaggio e' lungo o contiene allegati. Aprire?", ConfirmDialog::Question,
                     "&Leggere anteprima", false, &previewOnly))
            return;
    }
    auto request = std::make_unique<OpenRequest>();
    request->openKind = kind;
    request->previewOnly = previewOnly ? 1 : 0;
    connectFirst();
    postCommand(MailCommand::OpenAs, static_cast<uintptr_t>(n), std::move(request));
}

// Runs on the window's thread once the worker has the message. In show mode the provider argument
// is ignored and chosen here instead.
void MailboxWindow::openMessageWindowFor(int32_t n, int mode, Provider* provider) {
    std::shared_ptr<AccessLending> lending = checker_->accessLending();
    MessageWindowParams params;
    params.newMessage = false;
    params.mode = mode;
    params.font = app_.uiFont();
    if (mode == kMessageModeShow) {
        params.provider = isNewsgroup() ? mailbox()->provider : configuration_.defaultMailProvider;
        params.newsMode = isNewsgroup();
    } else {
        params.provider = provider;
        // Only a reply to all goes out as news; the other modes use mail even when the message is
        // an article.
        params.newsMode = mode == kMessageModeReplyAll &&
                          (isNewsgroup() || (list_.row(n) && list_.row(n)->isNews()));
    }
    params.source = access_;
    if (const MailboxRow* row = list_.row(n))
        params.sourceSize = row->size;
    // The loan carries the lending's current number, which giveBack later hands back with it. The
    // raw pointer has no owner here and frees itself then.
    params.loan = new WorkerLoan(lending, lending->current());
    if (isFolder()) {
        params.sourceFolder = mailbox()->name;
        params.sourceFile = access_->messageName(n);
    }
    params.opener = messageEvents_.get();
    launchMessageWindow(app_, params);
    // The mark only rises: opening 12 and then 7 leaves it at 12.
    if (readMark_ < n)
        readMark_ = n;
}

void MailboxWindow::applyPreviewFont() {
    bool fixed = isItemChecked(MailboxControl::FixedFont);
    const QFont* font = fixed ? app_.fixedFont() : app_.uiFont();
    // No font of the program's own: the desktop's.
    preview_.setFont(font ? *font : fixed ? standardFixedFont() : standardUiFont());
}
