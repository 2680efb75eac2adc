/*
 * Runs a real MailboxWindow in the body of its own thread object while the test drives it and
 * looks at its widgets. TestApp supplies the services, MailboxRun creates the window, posts its
 * opening plan and pumps until told to stop, and tests post commands and then poll the widgets
 * with spinUntil until the result shows. Message windows it opens reach LoaderDouble through the
 * launcher hook, and its message boxes reach AnsweredBoxes through the handler hook. Both hooks,
 * the services and the access have to outlive the run, so build them before the MailboxRun.
 */
#pragma once
// The mailbox window on real widgets (offscreen): a small program around it
// (configuration, address book, registry, a recording main window), the
// window run on a "Mailbox" thread as the program runs it, a stand-in for
// the message window's loader, and the message boxes answered in place.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "engine/AcceptedCertificates.h"
#include "engine/MailboxAccess.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/Cp1252.h"
#include "ui/Notifications.h"
#include "windows/AppServices.h"
#include "windows/mailbox/MailboxControls.h"
#include "windows/mailbox/MailboxWindow.h"
#include "windows/mailbox/MessageWindowLauncher.h"

// What the windows post to the main window.
class MainWindowRecorder : public MessageLoop {
public:
    // The handle is dropped: what is posted to a window and what is posted to the loop land in the
    // same list, and countOf counts both.
    bool postToWindow(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return post(message, wParam, lParam);
    }
    bool post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // Posts may come from another thread than the one counting them, so both sides take the
        // lock.
        std::lock_guard<std::mutex> hold(lock);
        ThreadMessage note;
        note.message = message;
        note.wParam = wParam;
        note.lParam = lParam;
        notes.push_back(note);
        return true;
    }
    size_t countOf(uint32_t message) {
        std::lock_guard<std::mutex> hold(lock);
        size_t n = 0;
        for (const ThreadMessage& m : notes) n += m.message == message;
        return n;
    }
    std::mutex lock;
    std::vector<ThreadMessage> notes;
};

class TestApp : public AppServices {
public:
    // The slash is added here, so pass the directory without one: "/tmp/a" becomes "/tmp/a/".
    // Program, data and folders directory are all this one string.
    explicit TestApp(const std::string& foldersDir) : folders_(String(foldersDir + "/")) {}
    Configuration& configuration() override { return config; }
    AddressBook* addressBook() override { return &book; }
    const String& programDirectory() const override { return folders_; }
    const String& dataDirectory() const override { return folders_; }
    const String& foldersDirectory() const override { return folders_; }
    Subject& windowRegistry() override { return registry; }
    const QFont* uiFont() const override { return nullptr; }
    const QFont* fixedFont() const override { return nullptr; }
    MessageLoop* mainLoop() override { return &main; }
    WindowHandle mainWindowHandle() const override { return 0; }
    // Reports success and writes nothing; a test about saved settings has to look at `config` in
    // memory.
    bool saveConfiguration() override { return true; }
    bool saveAddressBook() override { return true; }
    ChatService* chat() override { return nullptr; }
    AcceptedCertificates* acceptedCertificates() override { return accepted; }

    Configuration config;
    // Borrowed and null by default; a test that needs a certificate store points this at its own.
    AcceptedCertificates* accepted = nullptr;
    AddressBook book;
    Subject registry;
    MainWindowRecorder main;

private:
    String folders_;
};

// Message boxes: recorded, and answered with `answer`.
class AnsweredBoxes : public MessageBoxHandler {
public:
    // The hook lasts as long as the object. The destructor sets null and not the handler that was
    // there before, so two of these must not overlap.
    AnsweredBoxes() { setMessageBoxHandler(this); }
    ~AnsweredBoxes() override { setMessageBoxHandler(nullptr); }
    int show(uint64_t, const String& text, const String& caption, uint32_t) override {
        std::lock_guard<std::mutex> hold(lock);
        texts.push_back(text.str());
        captions.push_back(caption.str());
        // One answer for every box whatever its flags, so a box with other buttons gets it too.
        // Being atomic, it can be changed between two boxes without the lock.
        return answer.load();
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> hold(lock);
        return texts;
    }
    std::atomic<int> answer{IDYES};
    std::mutex lock;
    std::vector<std::string> texts, captions;
};

// The message window's loader, played by the test: each opened window is
// recorded; its loader reads the message from the lent access on a thread
// of its own (all of it, or none when `readNothing`), then gives it back.
class LoaderDouble {
public:
    // launch fills the first six fields by position, so their order must match its braces; the
    // last three keep their defaults until the loader has finished.
    struct Opened {
        int mode;
        bool newMessage;
        bool newsMode;
        Provider* provider;
        std::string sourceFolder, sourceFile;
        std::string text = {};   // what the loader read
        bool whole = false;
        bool done = false;
    };
    LoaderDouble() {
        // Set before the launcher is installed, so that launch cannot run and find no instance.
        current() = this;
        setMessageWindowLauncher(&LoaderDouble::launch);
    }
    ~LoaderDouble() {
        // Joined first, because the loaders write into this object. A loader still waiting on
        // `hold` would block here for good, so release it before the end of the test.
        for (std::thread& t : threads) t.join();
        setMessageWindowLauncher(nullptr);
        current() = nullptr;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock);
        return opened.size();
    }
    Opened at(size_t i) {
        std::lock_guard<std::mutex> hold(lock);
        return opened.at(i);
    }
    // `count` is a number of windows, from 1 up: waitDone(2) waits for opened[1] to finish and
    // says nothing about opened[0].
    bool waitDone(size_t count, int limitMs = 20000) {
        return spinUntil([&] {
            std::lock_guard<std::mutex> hold(lock);
            return opened.size() >= count && opened[count - 1].done;
        }, limitMs);
    }
    std::atomic<bool> readNothing{false};
    std::atomic<bool> hold{false};     // the loader waits before reading until released
    std::atomic<int> lineDelayUs{0};   // a slow loader: the window goes on meanwhile

private:
    // The launcher is a plain function without a context argument, so launch finds its object
    // through this pointer.
    static LoaderDouble*& current() {
        static LoaderDouble* instance = nullptr;
        return instance;
    }
    static bool launch(AppServices&, const MessageWindowParams& params) {
        LoaderDouble* self = current();
        // The loader keeps an index and no reference, since a window opened meanwhile may make the
        // vector move its elements.
        size_t index;
        {
            std::lock_guard<std::mutex> hold(self->lock);
            index = self->opened.size();
            self->opened.push_back({params.mode, params.newMessage, params.newsMode, params.provider,
                                    params.sourceFolder.str(), params.sourceFile.str()});
        }
        // Without a source there is nothing to read or give back: the entry is done at once, with
        // empty text and `whole` false.
        if (!params.source) {
            std::lock_guard<std::mutex> hold(self->lock);
            self->opened[index].done = true;
            return true;
        }
        // Copied out because the thread may run on after launch has returned, when `params` may be
        // gone.
        LineStream* source = params.source;
        AccessLoan* loan = params.loan;
        self->threads.emplace_back([self, index, source, loan] {
            std::string text;
            bool whole = false;
            while (self->hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!self->readNothing) {
                String line;
                // Reads without the lock, so count and at stay usable during a slow load. Each
                // line gets its ending back, the last one too: "a" and "b" give "a\r\nb\r\n".
                while (source->readLine(line)) {
                    text += line.str() + "\r\n";
                    if (int us = self->lineDelayUs.load()) std::this_thread::sleep_for(std::chrono::microseconds(us));
                }
                whole = true;
            }
            // Given back before `done` is set, so once waitDone succeeds the loan has already been
            // returned. With `readNothing` this passes false.
            loan->giveBack(whole);
            std::lock_guard<std::mutex> hold(self->lock);
            self->opened[index].text = std::move(text);
            self->opened[index].whole = whole;
            self->opened[index].done = true;
        });
        return true;
    }
    std::mutex lock;
    std::vector<Opened> opened;
    std::vector<std::thread> threads;
};

// Matches on the kestoId property. A widget without it reads as 0, so 0 is no usable id. One with
// the right id but another type is passed over and the search goes on; a null window gives null,
// so callers can pass widget() unchecked.
template <class T>
T* childById(QWidget* window, int id) {
    if (!window) return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("kestoId").toInt() == id)
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

// One mailbox window on its own "Mailbox" thread, built as the program
// builds it (create, opening plan, shown when visible, loop, end).
class MailboxRun {
public:
    // Returns once the window is up or the body has ended. If create fails, ended() is true and
    // window() is null.
    MailboxRun(AppServices& app, MailboxAccess& access, MailboxOpenKind kind = MailboxOpenKind::Open,
               bool visible = true)
        : thread_([this, &app, &access, kind, visible](BodyThread& self) {
              MailboxWindowRequest request;
              request.access = &access;
              request.kind = kind;
              request.visible = visible;
              MailboxWindow window(app, request);
              if (window.create(&self) == 0) {
                  // The window lives on the body's stack, so this pointer is good only while the
                  // body runs. `created_` is set last, after the opening plan is posted, so the
                  // constructor does not return to a half-prepared window.
                  window_ = &window;
                  window.postOpeningPlan();
                  if (visible) window.showInFront();
                  created_ = true;
                  // Stays here until the thread is asked to stop or the loop ends by itself; the
                  // shutdown steps follow in both cases.
                  self.pump();
                  window.endForShutdown(2000);
                  window.destroy();
              }
              // Cleared before `ended_` is set, so whoever sees ended() true also sees a null
              // window.
              window_ = nullptr;
              ended_ = true;
          }) {
        thread_.setName("Mailbox");
        thread_.start();
        spinUntil([this] { return created_.load() || ended_.load(); });
    }
    ~MailboxRun() {
        if (!ended_) thread_.requestStop();
        spinUntil([this] { return ended_.load(); }, 10000);
    }

    MailboxWindow* window() { return window_; }
    bool ended() const { return ended_.load(); }
    bool waitEnded(int limitMs = 10000) { return spinUntil([this] { return ended_.load(); }, limitMs); }
    QWidget* widget() {
        MailboxWindow* w = window_.load();
        return w ? w->widget() : nullptr;
    }
    QTreeView* listView() { return childById<QTreeView>(widget(), MailboxControl::List); }

    // Posted, so it returns before the command is carried out; wait for its effect with one of the
    // wait methods. The window must still exist.
    void command(int id) { window_.load()->post(WM_COMMAND, makeCommandParam(id, 0), 0); }

    int rowCount() {
        QTreeView* v = listView();
        // -1 tells a missing list from an empty one, so waitRows(0) is not met by a window that
        // has gone.
        return v ? v->model()->rowCount() : -1;
    }
    std::string cell(int row, int column) {
        QTreeView* v = listView();
        return fromQt(v->model()->index(row, column).data().toString()).str();
    }
    std::vector<std::string> column(int c) {
        std::vector<std::string> texts;
        for (int r = 0; r < rowCount(); ++r) texts.push_back(cell(r, c));
        return texts;
    }
    std::string text(int id) {
        auto* e = childById<QPlainTextEdit>(widget(), id);
        // A missing field and an empty one both read as "".
        return e ? fromQt(e->toPlainText()).str() : std::string();
    }
    std::string log() { return text(MailboxControl::Log); }
    std::string preview() { return text(MailboxControl::Preview); }
    bool waitLog(const std::string& part, int limitMs = 20000) {
        return spinUntil([&] { return log().find(part) != std::string::npos; }, limitMs);
    }
    bool waitRows(int n, int limitMs = 20000) {
        return spinUntil([&] { return rowCount() == n; }, limitMs);
    }
    bool waitPreview(const std::string& part, int limitMs = 20000) {
        return spinUntil([&] { return preview().find(part) != std::string::npos; }, limitMs);
    }
    // Selects the rows (the first one gets the focus), as clicks would.
    void select(std::vector<int> rows) {
        QTreeView* v = listView();
        QItemSelectionModel* s = v->selectionModel();
        s->clearSelection();
        bool first = true;
        for (int r : rows) {
            QModelIndex index = v->model()->index(r, 0);
            // The first pick replaces the selection and later ones add to it, each widened to its
            // whole row. The current index moves with every call: {2, 0} selects both rows and
            // ends on row 0.
            s->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                          QItemSelectionModel::Rows);
            first = false;
        }
    }
    std::vector<int> selectedRows() {
        std::vector<int> rows;
        for (const QModelIndex& i : listView()->selectionModel()->selectedRows()) rows.push_back(i.row());
        // The selection model promises no order, so the rows are sorted to compare with a fixed
        // list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool visible() {
        QWidget* w = widget();
        return w && w->isVisible();
    }

private:
    std::atomic<MailboxWindow*> window_{nullptr};
    std::atomic<bool> created_{false};
    std::atomic<bool> ended_{false};
    // Declared last so that it is destroyed first, while the pointer and flags its body writes
    // still exist.
    BodyThread thread_;
};

// The confirm dialog the window shows: its text, and the answer given.
struct Confirmation {
    std::string text;
    bool boxVisible = false;
    bool boxChecked = false;
    std::string boxText;
    std::string textUtf8, boxTextUtf8;   // the same as UTF-8
};

// Waits for the dialog, notes what it shows, then answers it. `tick` below 0 leaves the check box
// alone, 0 clears it, anything above ticks it. False means the dialog never came or did not close.
inline bool answerConfirm(Confirmation& seen, bool ok, int tick = -1, int limitMs = 10000) {
    QWidget* w = waitForWindow("Conferma", limitMs);
    if (!w) return false;
    auto* label = childById<QLabel>(w, 1007);
    auto* box = childById<QCheckBox>(w, 1006);
    // Everything is read before the box is ticked or a key pressed: boxChecked is the state the
    // dialog opened with, and the widgets may be gone after the answer.
    seen.text = label ? fromQt(label->text()).str() : "";
    seen.boxVisible = box && box->isVisible();
    seen.boxChecked = box && box->isChecked();
    seen.boxText = box ? fromQt(box->text()).str() : "";
    seen.textUtf8 = label ? label->text().toStdString() : "";
    seen.boxTextUtf8 = box ? box->text().toStdString() : "";
    if (tick >= 0 && box) box->setChecked(tick != 0);
    QTest::keyClick(childById<QPushButton>(w, ok ? 1 : 2), ok ? Qt::Key_Return : Qt::Key_Escape);
    return spinUntil([&] { return !visibleWindow("Conferma"); });
}
