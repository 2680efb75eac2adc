// The mailbox window's operations on many messages: refresh, copy, move,
// delete, empty, the background jobs, and closing.
#include <chrono>
#include <climits>
#include <thread>
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "ui/ConfirmDialog.h"
#include "windows/AppServices.h"
#include "windows/mailbox/MailboxControls.h"
#include "windows/mailbox/MailboxWindow.h"

namespace {
constexpr const char* kCannotDelete = "Non e' possibile eliminare messaggi.";

// The job gets 32 bits for the size, so a larger one is capped instead of wrapping negative:
// 3,000,000,000 becomes 2,147,483,647 and still compares as over the limit in downloadAll.
int32_t clampSize(int64_t size) {
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}
}  // namespace

// Returns true only for OK; a dialog that cannot be created counts as a refusal, so nothing is
// deleted unasked. `checked` is written on cancel too, but stays untouched when creation fails, so
// callers must set it beforehand. With messageText the dialog is created empty and both texts
// follow as UTF-8.
bool MailboxWindow::confirm(const String& text, int iconKind, const String& checkText, bool ticked, bool* checked,
                            bool messageText) {
    ConfirmDialog dialog;
    if (dialog.create(ownerLoop(), this, messageText ? String() : text, iconKind) != 0)
        return false;
    if (!checkText.isEmpty())
        dialog.setCheckBox(ticked, checkText);
    if (messageText) dialog.setTextsUtf8(text, checkText);
    bool ok = dialog.runModal() == IDOK;
    if (checked)
        *checked = dialog.isChecked();
    dialog.destroy();
    return ok;
}

// A folder is checked with its last count standing in as the new count, then gets its unread count
// back: with 40 messages and 3 unread the queue holds Disconnect, SetNewCount 40, Connect, Check,
// SetNewCount 3. Both numbers are read before anything is posted, because the worker may start on
// the queue at once.
void MailboxWindow::refresh(bool reconnect) {
    errorSeen_ = false;
    int32_t last = access_->lastCount();
    int32_t unread = checker_->newCountAbove(readMark_.load());
    list_.clearSelection();
    // A newsgroup gets no Disconnect here, nor does a POP3 mailbox unless reconnect is set.
    if ((isPop() && reconnect) || isFolder())
        postCommand(MailCommand::Disconnect);
    if (isFolder())
        postCommand(MailCommand::SetNewCount, static_cast<uintptr_t>(last));
    postCommand(MailCommand::Connect);
    postCommand(MailCommand::Check);
    if (isFolder())
        postCommand(MailCommand::SetNewCount, static_cast<uintptr_t>(unread));
}

// Makes one job per number, in the same order, so that a caller can fill further fields by index,
// as sendAll and downloadAll do. A number without a row still gets a job, with size 0. The target
// is null for jobs that delete or send.
std::unique_ptr<MessageJob[]> MailboxWindow::makeJobs(const std::vector<int32_t>& numbers, Mailbox* target,
                                                     bool move, bool selectNext) const {
    auto jobs = std::make_unique<MessageJob[]>(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        const MailboxRow* row = list_.row(numbers[i]);
        jobs[i].targetFolder = target;
        jobs[i].messageNumber = numbers[i];
        jobs[i].size = row ? clampSize(row->size) : 0;
        jobs[i].move = move ? 1 : 0;
        jobs[i].selectNext = selectNext ? 1 : 0;
    }
    return jobs;
}

// Copies the single element out, since the array dies with the temporary and a lone job must be
// freed as one object.
std::unique_ptr<MessageJob> MailboxWindow::oneJob(int32_t n, Mailbox* target, bool move, bool selectNext) const {
    auto job = std::make_unique<MessageJob>(makeJobs({n}, target, move, selectNext)[0]);
    return job;
}

// False also when this mailbox is the trash itself, where a move would lead back to the same
// folder.
bool MailboxWindow::offersTrash() const {
    return configuration_.trashFolder && configuration_.trashFolder != mailbox();
}

// The pointer is the one onInitDialog stored with the entry: borrowed, not owned, and null when no
// entry is current.
Mailbox* MailboxWindow::comboFolder() const {
    int index = folders_.currentIndex();
    return index < 0 ? nullptr : borrowed<Mailbox>(folders_.itemData(index));
}

void MailboxWindow::deleteSelected() {
    std::vector<int32_t> numbers = list_.selectedNumbers();
    if (numbers.empty())
        return;
    if (!access_->canDelete()) {
        box(kCannotDelete, "", MB_OK | MB_ICONERROR);
        return;
    }
    String question = numbers.size() == 1 ? String("Eliminare il messaggio selezionato?")
                                          : "Hai selezionato " + String::fromInt(static_cast<int64_t>(numbers.size())) +
                                                " messaggi. Sicuro di volerli eliminare tutti?";
    bool toTrash = false;
    // Where the trash is offered, the box starts ticked for a folder and clear for a server
    // mailbox.
    if (!confirm(question, ConfirmDialog::Warning, offersTrash() ? "Sposta nel &cestino" : "", isFolder(), &toTrash))
        return;
    // With several messages, each removal would select a neighbour that may be the next to go.
    bool selectNext = numbers.size() == 1;
    connectFirst();
    // A move to the trash is a Copy with the move flag, one command per message; a plain deletion
    // is one DeleteMany with the job count in wParam.
    if (toTrash) {
        for (int32_t n : numbers) {
            postCommand(MailCommand::Copy, static_cast<uintptr_t>(n), oneJob(n, configuration_.trashFolder, true, selectNext));
        }
    } else {
        postCommand(MailCommand::DeleteMany, numbers.size(), makeJobs(numbers, nullptr, false, selectNext));
    }
}

void MailboxWindow::emptyMailbox() {
    if (!access_->canDelete()) {
        box(kCannotDelete, "", MB_OK | MB_ICONERROR);
        return;
    }
    bool toTrash = false;
    if (!confirm("Eliminare tutti i messaggi?", ConfirmDialog::Warning, offersTrash() ? "Sposta nel &cestino" : "",
                 isFolder(), &toTrash))
        return;
    hideWindow();
    // Every message, not the rows listed so far: a listing still running
    // ends first, and the worker's relay comes back after it (emptyNow).
    emptyToTrash_ = toTrash;
    connectFirst();
    postCommand(MailCommand::RelayEmpty);
}

void MailboxWindow::copySelected(bool move) {
    Mailbox* target = comboFolder();
    std::vector<int32_t> numbers = list_.selectedNumbers();
    if (!target || numbers.empty())
        return;
    if (move && !access_->canDelete())
        return;
    connectFirst();
    // A plain copy leaves its row in place, so there is nothing to move the selection on from.
    bool selectNext = move && numbers.size() == 1;
    for (int32_t n : numbers) {
        postCommand(MailCommand::Copy, static_cast<uintptr_t>(n), oneJob(n, target, move, selectNext));
    }
}

void MailboxWindow::copyAll(bool move) {
    if (move && !access_->canDelete()) {
        box("Non e' possibile eliminare messaggi. Usare 'Copia tutti'.", "", MB_OK | MB_ICONERROR);
        return;
    }
    Mailbox* target = comboFolder();
    std::vector<int32_t> numbers = list_.numbersInOrder();
    if (!target)
        return;
    connectFirst();
    if (!numbers.empty())
        postCommand(MailCommand::CopyMany, numbers.size(), makeJobs(numbers, target, move, false));
    // An empty list posts no CopyMany, yet a move still closes the window; a copy leaves it open.
    if (move)
        finishJob();
}

// Each job carries both providers and no target folder. The window is hidden by now, so finishJob
// runs even with nothing to send; otherwise it would stay behind unseen.
void MailboxWindow::sendAll(Provider* mail, Provider* news) {
    hideWindow();
    std::vector<int32_t> numbers = list_.numbersInOrder();
    if (!numbers.empty()) {
        auto jobs = makeJobs(numbers, nullptr, false, false);
        for (size_t i = 0; i < numbers.size(); ++i) {
            jobs[i].mailProvider = mail;
            jobs[i].newsProvider = news;
        }
        postCommand(MailCommand::Send, numbers.size(), std::move(jobs));
    }
    finishJob();
}

void MailboxWindow::downloadAll() {
    hideWindow();
    Mailbox* entry = mailbox();
    Mailbox* target = entry ? configuration_.findMailbox(entry->destinationFolder.view()) : nullptr;
    std::vector<int32_t> numbers = list_.numbersInOrder();
    // Without a destination, or with one that is not a folder, nothing is copied or deleted and
    // the window just closes.
    if (target && target->isFolder() && !numbers.empty()) {
        // deleteFromServer turns the copies into moves. A maxMessageSize of 0 means no limit; with
        // 50,000, a message of 80,000 gets previewOnly and one of exactly 50,000 does not.
        auto jobs = makeJobs(numbers, target, entry->deleteFromServer, false);
        for (size_t i = 0; i < numbers.size(); ++i) {
            jobs[i].markRead = 1;
            // Too big to fetch whole: the header and the start of the text.
            jobs[i].previewOnly = entry->maxMessageSize > 0 && jobs[i].size > entry->maxMessageSize ? 1 : 0;
        }
        postCommand(MailCommand::CopyMany, numbers.size(), std::move(jobs));
    }
    finishJob();
}

void MailboxWindow::emptyNow() {
    hideWindow();
    std::vector<int32_t> numbers = list_.numbersInOrder();
    if (!numbers.empty()) {
        // With a trash the jobs are moves sent as CopyMany; without one the same numbers go to
        // DeleteMany.
        Mailbox* trash = emptyToTrash_ ? configuration_.trashFolder : nullptr;
        uint32_t command = trash ? MailCommand::CopyMany : MailCommand::DeleteMany;
        postCommand(command, numbers.size(), makeJobs(numbers, trash, trash != nullptr, false));
    }
    finishJob();
}

// Disconnect is queued behind the jobs, so they run while still connected, and CloseWhenDone comes
// last. closing_ must be set before that last post, since onClose ends the window on the worker's
// WM_CLOSE only when it is set.
void MailboxWindow::finishJob() {
    postCommand(MailCommand::Disconnect);
    closing_ = true;
    postCommand(MailCommand::CloseWhenDone);
}

void MailboxWindow::onClose() {
    // The worker's WM_CLOSE after a close that waited for the disconnect.
    // The title bar's close is the Close command even while a job's close
    // is pending ("Sposta tutti" keeps the window shown): ending at once
    // would stop the moves without the QUIT that commits them.
    if (closing_ && wParam_ == MailboxNotify::CloseFromWorker)
        endWindow();
    else
        close();
}

void MailboxWindow::close() {
    int sorted = list_.sortedColumn();
    // The read mark is a single number, and what lies up to it counts as read. Opening message 90
    // in a list sorted by sender would thus also cover unopened ones below it, so the user is
    // asked first.
    if (!isFolder() && readMark_ != 0 && sorted != -1 && sorted != MailboxColumn::Number && list_.rowCount() > 1 &&
        access_->newCount() > 0) {
        bool allRead = false;
        if (!confirm("L'ordinamento selezionato non permette di impostare correttamente l'ultimo messaggio letto. "
                     "Chiudere?",
                     ConfirmDialog::Question, "Segna &tutti come gia' letti", false, &allRead))
            return;
        if (allRead) {
            // No message number lies above INT32_MAX, so the recount in finishWindow finds nothing
            // new.
            readMark_ = INT32_MAX;
            access_->setNewCount(0);
        } else {
            // Zero makes finishWindow leave the stored new count as it is.
            readMark_ = 0;
        }
    }
    if (access_->isConnected() && checker_->isRunning()) {
        // The worker's disconnect commits what it moved (a POP3 server
        // deletes at QUIT); its WM_CLOSE then ends the window.
        errorSeen_ = false;
        hideWindow();
        postCommand(MailCommand::Disconnect);
        closing_ = true;
        postCommand(MailCommand::CloseWhenDone);
        return;
    }
    endWindow();
}

// WM_QUIT ends the window's own message loop; endForShutdown calls finishWindow directly and posts
// none.
void MailboxWindow::endWindow() {
    if (finished_)
        return;
    finishWindow();
    ownerLoop()->post(WM_QUIT, 0, 0);
}

void MailboxWindow::finishWindow() {
    finished_ = true;
    connection_.stop();
    checker_->requestStop();
    // The wait is bounded: after 500 ms the closing goes on even if the worker is still busy.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (checker_->threadAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (readMark_ != 0)
        access_->setNewCount(checker_->newCountAbove(readMark_));
    if (MessageLoop* main = app_.mainLoop())
        main->postToWindow(app_.mainWindowHandle(), kRedrawMailboxRow, lend<uintptr_t>(mailbox()), 0);
    app_.windowRegistry().detach(registryEvents_.get());
    hideWindow();
    // The rows' records of a big mailbox take a while to free: that happens
    // beside the window's end, not before it. The list goes with its widget.
    list_.releaseRecords();
}
