/*
 * Sets up the message dialog, turns commands and posted messages into operations, and takes the
 * window through its closing. The loader is created in onInitDialog, so a load request that comes
 * before it has run is dropped. Commands pass through onCommand, where busy_ holds back those that
 * arrive during a send, a save or a close question; long work goes to a worker thread that
 * runWorker follows under a progress dialog. Closing ends in closeWindow, which stops the loaders,
 * gives the loan back and deletes the temporary files, leaving to the destructor whatever a loader
 * still uses.
 */
#include "windows/message/MessageWindow.h"

#include <cstdio>
#include "base/MessageBox.h"
#include "base/Thread.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "ui/GuiThread.h"
#include "ui/Menu.h"
#include "ui/SelectionDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/VirtualKeys.h"
#include "windows/AppServices.h"
#include "windows/message/CloseQuestion.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageLoader.h"
#include "windows/message/PrivateTempFiles.h"

namespace {
// How long a closing window waits for each loader.
constexpr int kLoaderStopMs = 1000;
// How long the window waits for a finished worker to end its thread.
constexpr int kWorkerEndMs = 500;
}  // namespace

// Touches no control and leaves loader_ null; both wait for onInitDialog, which is why the code
// outside it tests loader_ before using it.
MessageWindow::MessageWindow(AppServices& app, const MessageWindowParams& params)
    : app_(app),
      forms_(app.configuration(), app.addressBook()),
      provider_(params.provider),
      news_(params.newsMode),
      newMessage_(params.newMessage),
      sourceFolder_(params.sourceFolder),
      sourceFile_(params.sourceFile) {}

MessageWindow::~MessageWindow() {
    // The loaders end first: the access is given back only once nobody reads it.
    loader_.reset();
    // Does nothing when closeWindow or a loader has already given the loan back, since the pointer
    // is null by then.
    giveLoanBack(false);
    // Removes the files closeWindow left behind because a loader was still running; otherwise the
    // list is already empty.
    deleteTempFiles();
}

Configuration& MessageWindow::config() { return app_.configuration(); }

// The order matters: bindControls ties the members to their controls before anything fills them,
// and the state flags come last.
bool MessageWindow::onInitDialog() {
    setIcon(kMessageIcon);
    buildToolbar();
    loadAccelerators(kMessageAccelerators);
    bindControls();
    fillSenderList();
    recipients_.addKeyCommand(VK_DELETE, kCmdDelete);
    attachments_.addKeyCommand(VK_DELETE, kCmdDelete);
    if (newMessage_) {
        // The sender goes in first because the signature is looked up from the sender's text.
        putDefaultSender();
        insertSignature(false);
    }
    recipients_.setColumnUtf8(1);
    recipients_.insertColumn(0, "->", 10, true);
    recipients_.insertColumn(1, "Indirizzo", 85, true);
    attachments_.setColumnUtf8(kAttachmentNameColumn);
    attachments_.setColumnUtf8(kAttachmentPathColumn);
    attachments_.insertColumn(kAttachmentSizeColumn, "Byte", 17, true);
    attachments_.insertColumn(kAttachmentNameColumn, "Allegato", 35, true);
    attachments_.insertColumn(kAttachmentPathColumn, "File", 46, true);
    // news_ already has this value from the constructor; the call is for its effect on the
    // controls, the two Cc buttons and the lists of recipients and providers.
    applyNewsMode(news_);
    fillFolderList();
    loader_ = std::make_unique<MessageLoader>(*this);
    updateCounter();
    // Set after the filling above, so no value left by it survives. A new message starts as
    // modified and closing it asks even when nothing was typed; a message opened for showing
    // closes without a question until it is changed.
    modified_ = newMessage_;
    // Last, because other threads may read it through isInitialized: once it is true, the controls
    // and the loader are in place.
    initialized_ = true;
    return true;
}

void MessageWindow::bindControls() {
    senderBox_.attach(this, kSenderBox);
    recipientEntry_.attach(this, kRecipientEntry);
    providerBox_.attach(this, kProviderBox);
    folderList_.attach(this, kCopyFolderList);
    recipients_.attach(this, kRecipientList);
    attachments_.attach(this, kAttachmentList);
    subject_.attach(this, kSubjectBox);
    text_.attach(this, kTextBox);
    text_.handleRightButton();
    date_.attach(this, kDateBox);
    counter_.attach(this, kCounterBox);
    anchor(kSenderBox, 50, 0, 0, 0);
    anchor(kRecipientEntry, 50, 0, 0, 0);
    anchor(kAddToButton, 0, 0, 50, 0);
    anchor(kAddCcButton, 0, 0, 50, 0);
    anchor(kAddBccButton, 0, 0, 50, 0);
    anchor(kRecipientList, 50, 0, 50, 0);
    anchor(kAttachmentList, 50, 0, 0, 0);
    anchor(kSubjectBox, 100, 0, 0, 0);
    anchor(kTextBox, 100, 100, 0, 0);
    for (int id : {1315, kProviderBox, kKeepCopyBox, kCopyFolderList, 1328, kCounterBox}) anchor(id, 0, 0, 0, 100);
    anchor(kDateBox, 0, 0, 100, 100);
}

void MessageWindow::buildToolbar() {
    // Without a toolbar the window still works; only the buttons are missing.
    if (toolbar_.create(*this, 0, kToolbarId) != 0) return;
    // Both calls give the index of the first image of their bitmap, so the table below counts from
    // there: own + 2 is the third image of the window's own bitmap.
    const int own = toolbar_.addBitmap(kMessageToolbarBitmap, 24, 22);
    const int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    struct Button { int image; int command; };
    const Button buttons[] = {
        {own + 0, kCmdSend},  {standard + STD_FILESAVE, kCmdSave},  {-1, 0},
        {own + 2, kCmdReply}, {own + 3, kCmdReplyAll}, {own + 4, kCmdForward}, {-1, 0},
        {standard + STD_PRINT, kCmdPrint}, {standard + STD_PRINTPRE, kCmdPrintPreview}, {-1, 0},
        {own + 1, kCmdAttach},
    };
    for (const Button& b : buttons) {
        // Command 0 marks a separator; its image of -1 is not passed on.
        if (b.command == 0) toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0);
        else toolbar_.addButton(b.image, b.command, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    }
    toolbar_.autoSize();
}

void MessageWindow::fillSenderList() {
    senderBox_.deleteAll();
    for (int32_t i = 0; i < config().signatureCount(); ++i) senderBox_.addString(config().signature(i)->alias);
}

// Offers the folders a copy can be kept in, which leaves out mailboxes that are not folders and
// the outbox. The copy box ends up checked only when the configured sent folder is among them.
void MessageWindow::fillFolderList() {
    folderList_.deleteAll();
    Configuration& c = config();
    bool selected = false;
    for (int32_t i = 0; i < c.mailboxCount(); ++i) {
        Mailbox* m = c.mailbox(i);
        if (!m->isFolder() || m == c.outboxFolder) continue;
        int row = folderList_.addString(m->name);
        // Skipped mailboxes make row numbers differ from configuration indexes, so the row carries
        // the mailbox itself. The pointer is borrowed: the configuration keeps the object.
        folderList_.setItemData(row, reinterpret_cast<intptr_t>(m));
        if (m == c.sentFolder) {
            folderList_.setCurrentIndex(row);
            selected = true;
        }
    }
    checkItem(kKeepCopyBox, selected);
}

// An empty name unchecks the copy box when mode0 is set and otherwise changes nothing. A name that
// matches a row, whatever its case, selects it and checks the box; an unknown name unchecks the
// box but leaves the selected row as it was.
void MessageWindow::setCopyFolder(const String& folderName, bool mode0) {
    if (folderName.isEmpty()) {
        if (mode0) checkItem(kKeepCopyBox, false);
        return;
    }
    for (int i = 0; i < folderList_.count(); ++i)
        if (folderList_.itemText(i).equalsIgnoreCase(folderName.view())) {
            folderList_.setCurrentIndex(i);
            checkItem(kKeepCopyBox, true);
            return;
        }
    checkItem(kKeepCopyBox, false);
}

// Can be called again on a filled window: both lists are rebuilt for the mode, and what the user
// typed in the two boxes is taken out before and put back after.
void MessageWindow::applyNewsMode(bool news) {
    news_ = news;
    showItem(kAddCcButton, !news);
    showItem(kAddBccButton, !news);
    const String typed = recipientEntry_.textUtf8();
    recipientEntry_.deleteAll();
    Configuration& c = config();
    if (!news) {
        // The address book may be absent, which leaves the list empty; contacts without an e-mail
        // address are not offered.
        if (AddressBook* book = app_.addressBook())
            for (int32_t i = 0; i < book->count(); ++i)
                if (!book->contact(i)->email.isEmpty()) recipientEntry_.addString(book->contact(i)->alias);
    } else {
        // A news message is addressed to newsgroups, so the names of the NNTP mailboxes take the
        // place of the contacts.
        for (int32_t i = 0; i < c.mailboxCount(); ++i)
            if (c.mailbox(i)->isNntp()) recipientEntry_.addString(c.mailbox(i)->name);
    }
    recipientEntry_.setTextUtf8(typed);
    const String typedProvider = providerBox_.text();
    providerBox_.deleteAll();
    for (int32_t i = 0; i < c.providerCount(); ++i) {
        Provider* p = c.provider(i);
        // Only providers with a server for the current mode are listed, SMTP for mail and NNTP for
        // news.
        if (news ? p->hasNntp() : p->hasSmtp()) providerBox_.addString(p->name);
    }
    providerBox_.setText(typedProvider);
    // Comes after the typed text is back, so the preselected provider replaces that text when the
    // new list offers it.
    restorePreselectedProvider();
}

// A provider missing from the current list, such as one without NNTP in news mode, leaves the box
// as it is.
void MessageWindow::restorePreselectedProvider() {
    if (!provider_) return;
    for (int i = 0; i < providerBox_.count(); ++i)
        if (providerBox_.itemText(i).equalsIgnoreCase(provider_->name.view())) {
            providerBox_.setText(provider_->name);
            return;
        }
}

void MessageWindow::forgetSourceFile() {
    sourceFolder_.clear();
    sourceFile_.clear();
}

// The window keeps its own copy of the path and deletes the file at its end, so callers must not
// count on the file outliving the window. On failure nothing is recorded.
String MessageWindow::newTempFile(const String& name) {
    String path = makePrivateTempFile(name);
    if (!path.isEmpty()) tempFiles_.append(new String(path));
    return path;
}

void MessageWindow::deleteTempFiles() {
    for (int32_t i = 0; i < tempFiles_.count(); ++i) {
        String* path = tempFiles_.get<String>(i);
        ::remove(path->c_str());
        delete path;
    }
    // Emptying the list makes a second call harmless, and there is one: closeWindow and the
    // destructor both come here.
    tempFiles_.clear();
}

void MessageWindow::giveLoanBack(bool whole) {
    // The exchange takes the pointer and leaves null in one step, so when a loader and the window
    // both get here only one of them calls giveBack, and its value of `whole` is the one that
    // counts.
    if (AccessLoan* loan = loan_.exchange(nullptr)) loan->giveBack(whole);
}

int32_t MessageWindow::runWorker(Thread& worker, ProgressDialog& dialog) {
    // Stays -1 when the progress dialog cannot be created, which tells that case from the worker's
    // own 0, 1 or 2 after a load.
    int32_t result = -1;
    if (dialog.create(ownerLoop(), this, &worker) == 0) {
        dialog.run();
        result = worker.exitCode();
        // The worker reports through this dialog, so its thread gets up to 500 ms to end before
        // the dialog is destroyed.
        gui::waitUntil([&] { return !worker.isRunning(); }, kWorkerEndMs);
        dialog.destroy();
    }
    return result;
}

bool MessageWindow::loadStopRequested() const { return loader_ && loader_->stopRequested(); }

intptr_t MessageWindow::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case kMsgReply: reply(false); return 0;
    case kMsgReplyAll: reply(true); return 0;
    case kMsgForward: forward(); return 0;
    case kMsgSetFont:
        // The font is only borrowed for the call, unlike the prefill, path and address below,
        // which this window takes over.
        if (auto* font = reinterpret_cast<const QFont*>(wParam)) text_.setFont(*font);
        return 0;
    case kMsgPrefill: {
        // The message hands over a heap object; taking it into a unique_ptr first frees it on
        // every way out, also when there is nothing to do with it.
        std::unique_ptr<MessageWindowParams> prefill(reinterpret_cast<MessageWindowParams*>(wParam));
        if (prefill) applyPrefill(*prefill);
        return 0;
    }
    case kMsgLoadFile: {
        std::unique_ptr<String> path(reinterpret_cast<String*>(wParam));
        // Before onInitDialog there is no loader: the path is freed and nothing is loaded.
        if (path && loader_) loader_->loadFile(*path);
        return 0;
    }
    case kMsgSetRecipient: {
        std::unique_ptr<String> address(reinterpret_cast<String*>(wParam));
        if (address) {
            const AddressBook* book = app_.addressBook();
            // With an address book the box shows the contact's display name for the address,
            // without one the bare address.
            recipientEntry_.setText(book ? book->contactDisplayName(*address, false) : *address);
        }
        return 0;
    }
    case kMsgLoadStream:
        loadFromStream(reinterpret_cast<LineStream*>(wParam), static_cast<int64_t>(lParam));
        return 0;
    case kMsgAskToClose:
        // The question stays the asker's and is not freed here. It is answered only after
        // closeForExit returns, which can take as long as the user leaves the close question open.
        if (auto* question = reinterpret_cast<CloseQuestion*>(wParam))
            question->answer(closeForExit() ? kCloseGoesOn : kCloseCancelled);
        return 0;
    default:
        return Dialog::onMessage(message, wParam, lParam);
    }
}

namespace {
// Set while a send or a save of the window runs; restored after it.
class BusyWhile {
public:
    // Can raise the flag but never lower it: with the flag already true, a nested guard given
    // false keeps it true, and its destructor puts true back.
    BusyWhile(bool& flag, bool busy) : flag_(flag), before_(flag) { flag_ = before_ || busy; }
    ~BusyWhile() { flag_ = before_; }

private:
    bool& flag_;
    bool before_;
};
}  // namespace

intptr_t MessageWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    const int id = commandId(wParam);
    const int notification = commandCode(wParam);
    // A send or a save waits in a box or a progress dialog while the
    // window's loop goes on. Clicks queued before those showed (a double
    // click on "Invia") and any after the window closed itself must not do
    // the work again.
    const bool ownEdit = id == kSubjectBox || id == kTextBox;
    // Changes in the subject and the text still go through, so the counter keeps up while a worker
    // runs.
    if (!ownEdit && (busy_ || closed_)) return 0;
    const bool sendsOrSaves = id == kCmdSend || id == kCmdSendNow || id == kCmdSave || id == kCmdSaveInFolder ||
                              id == kCmdSaveToFile;
    // For the other commands this passes false and leaves the flag alone, so they can run one
    // after another.
    BusyWhile busy(busy_, sendsOrSaves);
    switch (id) {
    case kAddToButton: addRecipientFromEntry(RecipientTo); break;
    case kAddCcButton: addRecipientFromEntry(RecipientCc); break;
    case kAddBccButton: addRecipientFromEntry(RecipientBcc); break;
    case kSubjectBox:
    case kTextBox:
        if (notification == EN_CHANGE) updateCounter();
        break;
    case kCmdSend: send(false); break;
    case kCmdSendNow: send(true); break;
    case kCmdSave: saveInPlaceOrFolder(); break;
    case kCmdSaveInFolder:
        // Null means no folder was chosen, and nothing is saved.
        if (Mailbox* folder = chooseFolder(this, config())) saveInFolder(folder, true, MessagePart::EncodingQuotedPrintable);
        break;
    case kCmdReply: reply(false); break;
    case kCmdReplyAll: reply(true); break;
    case kCmdForward: forward(); break;
    case kCmdOpenFile: openFromFile(); break;
    case kCmdSaveToFile: saveToFile(); break;
    case kCmdAttach: attachFiles(); break;
    case kCmdOpenAttachment: openAttachment(); break;
    case kCmdOpenAttachmentAsText: openAttachmentAsText(); break;
    case kCmdSaveAttachment: saveAttachment(); break;
    case kCmdPrintPreview: print(true); break;
    case kCmdPrint: print(false); break;
    // Posted rather than called, so the close starts from the loop after this command has
    // returned.
    case kCmdClose: post(WM_CLOSE, 0, 0); break;
    case kCmdDelete: deleteSelectedRow(); break;
    case kCmdInsertSignature: insertSignature(true); break;
    case kCmdAddSender: addSenderToBook(); break;
    default: return Dialog::onCommand(code, wParam, lParam);
    }
    return 0;
}

intptr_t MessageWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    if (controlId == kAttachmentList && code == NM_DBLCLK) {
        openAttachment();
        return 0;
    }
    // Remembers which of the two lists was used last. Right clicks are left out because
    // onRightClick records them itself.
    if ((controlId == kAttachmentList || controlId == kRecipientList) && code != NM_RCLICK) lastFocusedList_ = controlId;
    return Dialog::onNotify(controlId, code, control, record);
}

void MessageWindow::onRightClick(int controlId, WindowHandle) {
    if (controlId != kAttachmentList && controlId != kRecipientList) return;
    // Recorded before the menu shows, so it is already right when a command picked from the menu
    // arrives.
    lastFocusedList_ = controlId;
    Menu menu;
    if (!menu.load(kMessagePopupMenus)) return;
    menu.popupAtCursor(*this, controlId == kAttachmentList ? kAttachmentPopup : kRecipientPopup, false);
}

void MessageWindow::onClose() {
    // The frame is disabled while a send or a save runs; a close that came
    // through anyway would ask, save again or delete the attachment files
    // under the sender.
    if (busy_) return;
    // Held while the question is open, so that commands, a second close and the program's Exit are
    // all turned away until it is answered.
    BusyWhile busy(busy_, true);
    askAndClose();
}

bool MessageWindow::askAndClose() {
    // Returns true when the window has closed and false when it stays; an unmodified window closes
    // without asking.
    if (modified_) {
        int answer = showMessageBox(handle(), "Salvare le modifiche apportate al messaggio?", "Avviso",
                                    MB_ICONWARNING | MB_YESNOCANCEL);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) return saveInPlaceOrFolder();   // closes the window when it succeeds
    }
    closeWindow();
    return true;
}

bool MessageWindow::closeForExit() {
    // A send, a save or the window's own close question is running: the
    // Exit waits for the user to finish here rather than cut it off.
    if (busy_) {
        bringToFront();
        return false;
    }
    // Nothing to lose: the program's end closes it with the others.
    if (!modified_) return true;
    BusyWhile busy(busy_, true);
    // The question is about this window's text: the user sees which one.
    bringToFront();
    return askAndClose();
}

void MessageWindow::closeWindow() {
    // Only the first caller goes on, so the loaders are stopped and the end of the loop is posted
    // once, even if a send that closes the window meets a close by the user.
    if (closed_.exchange(true)) return;
    if (loader_) loader_->stopLoaders(kLoaderStopMs);
    // A loader still reading gives the access back itself when it ends, and
    // its files go when the window object does.
    if (!loader_ || !loader_->anyAlive()) {
        // The loan was not read to its end as far as is known here, so it goes back as not whole;
        // after a finished load it is already gone and this does nothing.
        giveLoanBack(false);
        deleteTempFiles();
    }
    // Ends the window's loop, also when a loader is still running; the destructor then deals with
    // what is left.
    ownerLoop()->post(WM_QUIT, 0, 0);
}

// The pointer position is not passed on; the window works out the word without it.
void MessageTextBox::onRightButtonUp(uintptr_t, intptr_t) { window_.offerWordOfText(); }
