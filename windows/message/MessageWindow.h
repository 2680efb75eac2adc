#pragma once
// The message window (dialog 431): writing a new mail or news message,
// showing one read from a mailbox, a folder or a file, and turning it into a
// reply or a forward in place. Its long operations (loading, sending,
// saving) run in worker threads under a progress dialog; the window's own
// loop goes on meanwhile and the workers set its controls directly.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include "base/LockedArray.h"
#include "base/String.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/ListView.h"
#include <QMenu>
#include <QToolBar>
#include "ui/Toolbar.h"
#include "windows/MessageWindowOpener.h"
#include "windows/message/AddressForms.h"
#include "windows/message/MessageDraft.h"

class AppServices;
class Configuration;
class Mailbox;
class MessageLoader;
class ProgressDialog;
class Provider;
struct ReceivedMessage;
class Subject;
class Thread;
class MessageWindow;
struct PrintFields;

// The message text box: the right button offers the word under the pointer.
class MessageTextBox : public Control {
public:
    explicit MessageTextBox(MessageWindow& window) : window_(window) {}
    void onRightButtonUp(uintptr_t keys, intptr_t point) override;

private:
    MessageWindow& window_;
};

class MessageWindow : public Dialog {
public:
    MessageWindow(AppServices& app, const MessageWindowParams& params);
    ~MessageWindow() override;

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onRightClick(int controlId, WindowHandle control) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void onClose() override;
    void onCancel() override {}

    bool isInitialized() const { return initialized_.load(); }
    // The thread's Subject told after a save in place (event 1); may be null.
    void setSavedNotice(Subject* subject) { savedNotice_ = subject; }
    // The window has closed itself (after a send or a save) or was closed.
    bool isClosed() const { return closed_.load(); }

    // --- state read and written by the operations ---
    AppServices& app() { return app_; }
    Configuration& config();
    const AddressForms& forms() const { return forms_; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    bool newsMode() const { return news_; }
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    const String& sourceFolder() const { return sourceFolder_; }
    const String& sourceFile() const { return sourceFile_; }
    void forgetSourceFile();
    const String& references() const { return references_; }
    void setReferences(const String& references) { references_ = references; }
    const String& replyToAddress() const { return replyTo_; }
    void setReplyToAddress(const String& address) { replyTo_ = address; }

    // Mail or news mode: the Cc buttons and the lists of the entry and the
    // provider box.
    void applyNewsMode(bool news);
    // The default sender into Da: (empty in a reply).
    void putDefaultSender();
    // The signature of the Da: text appended; `asked` for Alt+P.
    void insertSignature(bool asked);
    // The text with the signature appended, as insertSignature would make it.
    String withSignature(const String& text, bool asked) const;
    void updateCounter();
    // While a loader fills the window its changes are not the user's.
    void setLoading(bool loading) { loading_ = loading; }
    // The recipient entry's text as a row of the kind; the entry emptied.
    void addRecipientFromEntry(int kind);
    void addRecipientRow(int kind, const String& text);
    // The fields of a message prefilled from outside (MessageWindowPrefill.cpp).
    void applyPrefill(const MessageWindowParams& prefill);
    void clearRecipientRows();
    // Rows of received parts and attached files. The name is UTF-8 (display
    // text); the path is the file system's bytes, kept beside the list (the
    // list only shows it, and a list cell neither holds every byte nor any
    // length).
    int addAttachmentRow(const String& size, const String& name, const String& path);
    void setAttachmentRow(int row, const String& size, const String& path);
    void clearAttachmentRows();
    void setCopyFolder(const String& folderName, bool mode0);
    void restorePreselectedProvider();
    // A new temporary file of the window with the name's extension; "" on failure.
    String newTempFile(const String& name);

    // Controls (widget operations work from any thread).
    ComboBox& senderBox() { return senderBox_; }
    ComboBox& recipientEntry() { return recipientEntry_; }
    ComboBox& providerBox() { return providerBox_; }
    ListView& recipientList() { return recipients_; }
    ListView& attachmentList() { return attachments_; }
    Control& subjectBox() { return subject_; }
    Control& textBox() { return text_; }
    Control& dateBox() { return date_; }

    // Everything the operations compose from, taken from the controls.
    MessageDraft draft();
    // The recipient rows as they stand.
    std::vector<RecipientRow> recipientRows();
    // The entries the recipient entry's list offers.
    std::vector<String> recipientCandidates();

    // The operations (each on the window's thread).
    void reply(bool toAll);
    void forward();
    void send(bool now);
    bool saveInPlaceOrFolder();
    void removeSentOutboxMessage();
    bool saveInFolder(Mailbox* folder, bool closeAfter, int encoding);
    void saveToFile();
    void openFromFile();
    void loadFromStream(LineStream* source, int64_t size);
    void print(bool preview);
    // What the printed page shows, from the controls.
    PrintFields printFields();
    void attachFiles();
    void openAttachment();
    void openAttachmentAsText();
    void saveAttachment();
    void deleteSelectedRow();
    void addSenderToBook();
    void offerWordOfText();
    // Closes the window: the loaders stopped, the temporary files deleted.
    void closeWindow();
    // The close question of a window with changes (Yes saves, No closes):
    // false when the window stays open (Cancel, or the save failed).
    bool askAndClose();
    // The program's Exit asks the window whether it may close.
    bool closeForExit();

    // What is kept of the message received (loaders set it, the draft takes it).
    void setReceived(std::shared_ptr<const ReceivedMessage> received);
    std::shared_ptr<const ReceivedMessage> received() const;

    // The loan of the access a source was read from, given back at most once.
    void setLoan(AccessLoan* loan) { loan_.store(loan); }
    void giveLoanBack(bool whole);

    // A loader is filling the window and has been asked to stop.
    bool loadStopRequested() const;
    // Runs a worker under a progress dialog; the worker's exit code.
    int32_t runWorker(Thread& worker, ProgressDialog& dialog);

private:
    void fillSenderList();
    void fillFolderList();
    void bindControls();
    void buildToolbar();
    int focusedListId() const;
    int selectedAttachment(String& name, String& path);
    void deleteTempFiles();

    AppServices& app_;
    AddressForms forms_;
    Provider* provider_;
    bool news_;
    bool newMessage_;
    int mode_ = kMessageModeShow;
    bool modified_ = false;
    String sourceFolder_, sourceFile_;
    String references_, replyTo_;
    LockedArray tempFiles_;   // owned String paths
    std::atomic<bool> initialized_{false};
    std::atomic<bool> closed_{false};
    std::atomic<AccessLoan*> loan_{nullptr};
    Subject* savedNotice_ = nullptr;
    bool busy_ = false;   // a send or a save runs (window thread only)
    std::unique_ptr<MessageLoader> loader_;
    mutable std::mutex receivedLock_;
    std::shared_ptr<const ReceivedMessage> received_;
    // The attachment rows' files by row key (set by the loader's thread too).
    mutable std::mutex attachmentPathsLock_;
    std::map<ListView::Key, String> attachmentPaths_;
    String attachmentPath(int row) const;
    int lastFocusedList_ = 0;
    std::atomic<bool> loading_{false};

    ComboBox senderBox_, recipientEntry_, providerBox_, folderList_;
    ListView recipients_, attachments_;
    Control subject_, date_, counter_;
    MessageTextBox text_{*this};
    Toolbar toolbar_;
    String lastCounter_;
};
