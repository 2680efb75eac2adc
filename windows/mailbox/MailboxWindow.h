#pragma once
// The mailbox window (dialog 502): one mailbox, newsgroup or folder with its
// message list, preview, operation log and commands. It never talks to a
// server or opens a folder itself: it posts numbered commands to its
// "MailChecker" worker and reacts to the worker's notifications. The same
// window, hidden, carries out the main window's background jobs (send the
// outbox, download, empty).
//
// The object lives on its "Mailbox" window thread; the worker calls the
// MailboxWindowLink side from its own thread, so that side only touches
// atomics or posts to the window's queue.

#include <QToolBar>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "base/PostedParameter.h"
#include "base/Subject.h"
#include "engine/MailChecker.h"
#include "engine/MailboxWindowLink.h"
#include "ui/ConfirmDialog.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/Toolbar.h"
#include "windows/MailboxWindowOpener.h"
#include "windows/mailbox/ConnectionIcon.h"
#include "windows/mailbox/MessageList.h"

class AppServices;
class Configuration;
class MailboxAccess;
class Mailbox;

// The window's own messages to itself (the worker's direct calls arrive
// this way, in order with its notifications).
namespace MailboxSelf {
constexpr uint32_t ClearList = WM_USER + 100;
constexpr uint32_t SetPreview = WM_USER + 101;     // wParam String*
constexpr uint32_t ShowNormal = WM_USER + 102;
constexpr uint32_t Summoned = WM_USER + 103;       // registry event 1 for this access
constexpr uint32_t FontsChanged = WM_USER + 104;   // registry event 2
constexpr uint32_t MessageSaved = WM_USER + 105;   // a message window saved its message
}

class MailboxWindow : public Dialog, public MailboxWindowLink {
public:
    MailboxWindow(AppServices& app, const MailboxWindowRequest& request);
    ~MailboxWindow() override;

    // Builds the window on the calling thread's loop; 0 on success.
    int32_t create(MessageLoop* loop);
    // Connect, check and the kind's job (with the folders' new-count steps).
    void postOpeningPlan();
    // True once the window has ended (closed or destroyed).
    bool isFinished() const { return finished_.load(); }

    // --- MailboxWindowLink (worker thread) ---
    MessageLoop* windowLoop() override { return ownerLoop(); }
    WindowHandle windowHandle() override { return handle(); }
    MessageLoop* mainLoop() override;
    WindowHandle mainWindowHandle() override;
    void clearMessageList() override;
    void setPreviewText(const String& text) override;
    int32_t readMark() override { return readMark_.load(); }
    void setReadMark(int32_t number) override { readMark_ = number; }
    int32_t lastCheckCount() override { return lastCheckCount_.load(); }
    void setLastCheckCount(int32_t count) override { lastCheckCount_ = count; }
    bool errorSeen() override { return errorSeen_.load(); }
    void setErrorSeen(bool seen) override { errorSeen_ = seen; }
    bool isHidden() override { return hidden_.load(); }
    void showNormal() override;
    String contactDisplayName(const String& address) override;
    void prepareHeaders(ListedHeaders& headers) override;

    // --- the dialog ---
    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void onClose() override;
    void onTimer(uintptr_t timerId) override;
    void onFinalDestroy() override;

    // For the tests and the window thread.
    MessageList& list() { return list_; }
    MailChecker& checker() { return *checker_; }
    MailboxAccess* access() const { return access_; }
    Mailbox* mailbox() const;
    bool isFolder() const;
    bool isNewsgroup() const;
    bool isPop() const;
    // Ends the window the way its thread's stop does: the worker's
    // disconnect still runs, so moves from a POP3 server are committed.
    void endForShutdown(int limitMs);
    // Shows the window (normal, in the foreground).
    void showInFront();
    // Flushes the rows and the log lines waiting to be shown.
    void flushPending();

    static constexpr uintptr_t kLogTimer = 0x4D4C;
    static constexpr int kLogPeriodMs = 60;
    static constexpr int kLogLinesPerFlush = 2000;
    static constexpr int kLogLinesWaiting = 200000;

private:
    // Commands (MailboxCommands.cpp).
    void newMessage();
    void openSelected();
    void openExternally();
    void reply();
    void replyAll();
    void forward();
    void find(bool next);
    void readAll();
    void readLast();
    void markAllRead();
    void stop();
    void connectCommand();
    void disconnectCommand();
    void chooseFontCommand();

    // Operations (MailboxOperations.cpp).
    void refresh(bool reconnect);
    void deleteSelected();
    void emptyMailbox();
    void copySelected(bool move);
    void copyAll(bool move);
    void close();
    void endWindow();
    // Stops the animation and the worker, folds the read mark into the new
    // count and tells the main window; the thread then ends.
    void finishWindow();
    // One job per message number, with the row's size.
    std::unique_ptr<MessageJob[]> makeJobs(const std::vector<int32_t>& numbers, Mailbox* target, bool move,
                                           bool selectNext) const;
    std::unique_ptr<MessageJob> oneJob(int32_t n, Mailbox* target, bool move, bool selectNext) const;
    // The trash check box of the delete confirmations: shown when the
    // configuration has a trash folder other than this mailbox.
    bool offersTrash() const;
    Mailbox* comboFolder() const;
    void sendAll(Provider* mail, Provider* news);
    void downloadAll();
    // Deletes (or moves to the trash, after "Svuota..." with its box ticked)
    // every listed message once the worker has ended its listing, then
    // closes when done.
    void emptyNow();
    void hideWindow();
    // Disconnect (when connected) and close when done.
    void finishJob();

    // Reading (MailboxReading.cpp).
    void previewSelection();
    void openRequest(int32_t kind);
    void openMessageWindowFor(int32_t n, int mode, Provider* provider);
    void applyPreviewFont();

    // Notifications (MailboxWindow.cpp).
    void appendLog(std::string_view line);
    void flushLog();
    // What the log timer shows of the waiting lines (see kLogLinesPerFlush).
    void flushLogPart();
    void addHeaders(ListedHeaders& headers);
    void removeMessageRow(int32_t number, bool selectNext);

    // The worker, and commands to it: connect starts the animation,
    // disconnect stops it. A folder or a newsgroup is connected first.
    int32_t postCommand(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // A command whose lParam hands an object over to the worker.
    template <class T>
    int32_t postCommand(uint32_t id, uintptr_t wParam, std::unique_ptr<T> object) {
        return postCommand(id, wParam, handOver(std::move(object)));
    }
    void connectFirst();
    int32_t selectedNumber() const;   // the first selected row's message; 0: none
    int box(const String& text, const String& caption, uint32_t flags);
    // The confirm dialog; true for OK. With a check box text the box is
    // shown, ticked as asked, and its state returned in *checked. With
    // `messageText` the texts are UTF-8 (they name a message's sender).
    bool confirm(const String& text, int iconKind, const String& checkText = "", bool ticked = false,
                 bool* checked = nullptr, bool messageText = false);
    static bool replyToDiffers(const MailboxRow& row);

    // Registry events (a mailbox wants its window, the fonts changed) and
    // the opened message windows' events, handed to the window's queue.
    class Events : public Observer {
    public:
        Events(MailboxWindow& window, bool registry) : window_(window), registry_(registry) {}
        void onNotify(int32_t cookie, int32_t event, void* data) override;

    private:
        MailboxWindow& window_;
        bool registry_;
    };
    AppServices& app_;
    Configuration& configuration_;
    MailboxWindowRequest request_;
    MailboxAccess* access_;
    std::unique_ptr<MailChecker> checker_;
    std::vector<std::unique_ptr<MailChecker>> retired_;   // killed, still unwinding
    std::unique_ptr<Events> registryEvents_;
    std::unique_ptr<Events> messageEvents_;

    MessageList list_;
    Control preview_;
    Control log_;
    ComboBox folders_;
    ConnectionIcon connection_;
    Toolbar toolbar_;

    std::atomic<int32_t> readMark_{0};
    std::atomic<int32_t> lastCheckCount_{-1};
    std::atomic<bool> errorSeen_{false};
    std::atomic<bool> hidden_{true};
    std::atomic<bool> finished_{false};
    bool closing_ = false;
    bool emptyToTrash_ = false;   // "Svuota..." with the trash box ticked

    String logText_;            // waiting to be appended
    int logLines_ = 0;          // lines in logText_
    bool logEmpty_ = true;      // nothing in the log control yet
    bool logTimer_ = false;
    String searchText_;
    int lastHit_ = -1;
    int64_t openedAt_ = 0;
};
