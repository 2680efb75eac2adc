/*
 * Runs a real message window inside a test and lets the test see and steer everything around it. A
 * TestApp comes first, then the handlers for message boxes and file dialogs, which install
 * themselves for as long as they live, and last an OpenWindow, which starts the window's thread
 * and waits for the window to appear. Commands are posted to the window while its state is read
 * back from widgets found by their "kestoId" property, so a test waits for an effect instead of
 * expecting it at once. A ScriptedAccess can serve as the window's message source, with a
 * CountingLoan to show when it was given back. The app, the source and the loan must outlive the
 * window that uses them.
 */
#pragma once
// What the message window tests share: a small program around the window
// (configuration, address book, folders, registry), message boxes answered
// by the test, file dialogs that return chosen paths, and a window opened on
// its own "WinMsg" thread exactly as the program opens it.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/TempDir.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/Cp1252.h"
#include "ui/FileDialogs.h"
#include "windows/AppServices.h"
#include "windows/message/MessageControls.h"
#include "windows/message/MessageWindow.h"
#include "windows/message/MessageWindowThread.h"


// The two save methods report success without writing anything, so a test checks configuration
// changes in config and book, not on disk. The directory accessors all return the same temporary
// directory.
class TestApp : public AppServices {
public:
    TestApp() {
        // The slash at the end matters: folder names are appended directly, here and by whoever
        // takes the three directory accessors, as in folders + "Posta".
        folders = dir.path() + "/";
        for (const char* name : {"Posta", "Inviata", "Uscita"}) ::mkdir((folders + name).c_str(), 0700);
        auto folder = [&](const char* name) {
            // The mailbox is handed to config and also kept as a plain pointer. Nothing here
            // deletes it, so config must keep it for as long as the test uses the pointer. The
            // signatures, the provider and the contact are handed over in the same way.
            auto* m = new Mailbox;
            m->setFolder(name, false);
            config.addMailbox(m);
            return m;
        };
        config.mainFolder = folder("Posta");
        config.sentFolder = folder("Inviata");
        outbox = folder("Uscita");
        auto* group = new Mailbox;
        group->setNntp("Prove", nullptr, 0, "local.message", false, true, false, false, "");
        config.addMailbox(group);
        // The two identities differ in address and in the automatic flag, and each is the default
        // for one kind of message. A test can therefore tell from the sender box whether the
        // window opened for mail (anna) or for news (lavoro).
        anna = signature("anna", "Anna Rossi", "anna@kesto.test", true, "-- \r\nAnna");
        lavoro = signature("lavoro", "Anna Rossi", "anna.rossi@lavoro.test", false, "Ufficio");
        config.defaultMailSignature = anna;
        config.defaultNewsSignature = lavoro;
        provider = new Provider;
        provider->setProviderName("Locale");
        provider->smtp.active = true;
        provider->nntp.active = true;
        config.addProvider(provider);
        auto* c = new Contact{"bruno", "Bruno Bianchi", "", "bruno@kesto.test"};
        book.add(c);
    }
    Signature* signature(const char* alias, const char* name, const char* email, bool automatic, const char* text) {
        auto* s = new Signature;
        s->alias = alias;
        s->fullName = name;
        s->email = email;
        s->autoSignature = automatic;
        s->text = text;
        config.addSignature(s);
        return s;
    }
    // The constructor creates the outbox folder but does not name it in config as the outbox. A
    // test that needs one calls this before it opens its window.
    void useOutbox() { config.outboxFolder = outbox; }

    Configuration& configuration() override { return config; }
    AddressBook* addressBook() override { return &book; }
    const String& programDirectory() const override { return folders; }
    const String& dataDirectory() const override { return folders; }
    const String& foldersDirectory() const override { return folders; }
    Subject& windowRegistry() override { return registry; }
    const QFont* uiFont() const override { return nullptr; }
    const QFont* fixedFont() const override { return nullptr; }
    MessageLoop* mainLoop() override { return nullptr; }
    WindowHandle mainWindowHandle() const override { return 0; }
    bool saveConfiguration() override { return true; }
    bool saveAddressBook() override { return true; }
    ChatService* chat() override { return nullptr; }

    // Declared first and so destroyed last: the configuration and the address book are gone before
    // the directory object is.
    TempDir dir;
    String folders;
    Configuration config;
    AddressBook book;
    Subject registry;
    Mailbox* outbox = nullptr;
    Signature* anna = nullptr;
    Signature* lavoro = nullptr;
    Provider* provider = nullptr;
};

// Message boxes: each is recorded, and answered from the queue (the default
// answer when it is empty).
class ScriptedBoxes : public MessageBoxHandler {
public:
    struct Box {
        std::string text, caption;
        uint32_t flags;
    };
    // There is one handler at a time. The destructor sets it to null and does not restore an
    // earlier one, so two of these must not overlap.
    ScriptedBoxes() { setMessageBoxHandler(this); }
    ~ScriptedBoxes() override { setMessageBoxHandler(nullptr); }
    int show(uint64_t, const String& text, const String& caption, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(mutex);
        boxes.push_back({text.str(), caption.str(), flags});
        // The low four bits of the flags hold the button set. With the usual Windows values, 0x24
        // (yes/no with a question icon) masks to 4 and is answered IDYES, while an OK or OK/Cancel
        // box gets IDOK.
        if (answers.empty()) return (flags & 0xF) == MB_YESNO || (flags & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Returns a copy made under the lock and clears nothing, so a later call gives the same boxes
    // again, followed by the newer ones.
    std::vector<Box> taken() {
        std::lock_guard<std::mutex> hold(mutex);
        return boxes;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(mutex);
        return boxes.size();
    }
    // Answers are used first in, first out, one for each box, and are not checked against the
    // buttons the box offers. Queue them before the action that raises the box, or the default is
    // given.
    void answer(int a) {
        std::lock_guard<std::mutex> hold(mutex);
        answers.push_back(a);
    }
    std::mutex mutex;
    std::vector<Box> boxes;
    std::deque<int> answers;
};

// An empty list or path stands for a cancelled dialog. The choices are not used up, so the same
// files are given each time until the test changes them.
class ChosenFiles : public FilePicker {
public:
    ChosenFiles() { setFilePicker(this); }
    ~ChosenFiles() override { setFilePicker(nullptr); }
    bool openFile(Window*, String& path, const FileFilter&, const String&) override {
        if (open.empty()) return false;
        path = String(open.front());
        return true;
    }
    bool openFiles(Window*, std::vector<String>& paths, const FileFilter&, const String&) override {
        // The paths are appended, so whatever the caller already had in the vector stays in front
        // of them.
        for (const std::string& p : open) paths.emplace_back(p);
        return !open.empty();
    }
    bool saveFile(Window*, String& path, const FileFilter&, const String&, const String&) override {
        // Keeps the name the window proposed before it is replaced by the chosen one. It is
        // recorded even when the dialog is then cancelled.
        presetSave = path.str();
        if (save.empty()) return false;
        path = String(save);
        return true;
    }
    std::vector<std::string> open;
    std::string save, presetSave;
};

// Counts the give-backs of a lent access.
class CountingLoan : public AccessLoan {
public:
    void giveBack(bool whole) override {
        // A count and not a flag, so that a test can also see an access given back twice. The
        // fields are atomic because a test polls them while the window's thread runs.
        ++count;
        lastWhole = whole;
    }
    std::atomic<int> count{0};
    std::atomic<bool> lastWhole{false};
};

// One window on its own thread.
class OpenWindow {
public:
    OpenWindow(TestApp& app, const MessageWindowParams& params) : thread(app, params, false) {
        thread.start();
        // Also stops waiting when the thread ends without a window. In that case w and widget stay
        // null, and the helpers below use them unchecked, so a test that may get no window checks
        // w first.
        spinUntil([&] { return thread.window() != nullptr || thread.hasEnded(); });
        w = thread.window();
        if (w) widget = w->widget();
    }
    // Asks the window to stop only if it has not ended by itself, then waits up to 10 seconds for
    // the end and up to 5 more for the thread itself to go. The thread works with the test's app,
    // which is destroyed after this object.
    ~OpenWindow() {
        if (!thread.hasEnded()) thread.requestStop();
        spinUntil([&] { return thread.hasEnded(); }, 10000);
        gui::waitUntil([&] { return !thread.threadAlive(); }, 5000);
    }
    void command(int id) { w->post(WM_COMMAND, makeCommandParam(id, BN_CLICKED), 0); }
    template <class T>
    T* child(int id) const {
        // A widget without the property reads as 0, so 0 is no usable id. A widget with the right
        // id but another type is passed over, and this lets text() try one type after another for
        // the same id.
        for (QWidget* c : widget->findChildren<QWidget*>())
            if (c->property("kestoId").toInt() == id)
                if (auto* t = qobject_cast<T*>(c)) return t;
        return nullptr;
    }
    std::string text(int id) const {
        // Qt separates lines with "\n" while the program's texts use "\r\n", so the breaks are
        // converted before comparing. An unknown id gives "", just as an empty field does.
        if (auto* e = child<QPlainTextEdit>(id)) return fromQt(e->toPlainText().replace("\n", "\r\n")).str();
        if (auto* e = child<QLineEdit>(id)) return fromQt(e->text()).str();
        if (auto* c = child<QComboBox>(id)) return fromQt(c->currentText()).str();
        return "";
    }
    // The rows of a list view, their cells joined by "|".
    std::vector<std::string> rows(int id) const {
        std::vector<std::string> out;
        auto* view = child<QTreeView>(id);
        // A missing list gives no rows, the same as an empty one. A recipient list with one
        // newsgroup reads as {"A|Prove"}.
        if (!view) return out;
        QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < m->columnCount(); ++c) {
                if (c) row += "|";
                row += fromQt(m->index(r, c).data().toString()).str();
            }
            out.push_back(row);
        }
        return out;
    }
    bool checked(int id) const { return child<QCheckBox>(id)->isChecked(); }
    bool closed() const { return thread.hasEnded(); }

    MessageWindowThread thread;
    // Borrowed from the thread and not reset when the window closes, so look at closed() before
    // using them after a send.
    MessageWindow* w = nullptr;
    QWidget* widget = nullptr;
};

// The progress dialog of the window's operations: its text once it shows
// `final` (or its last text), then it is closed when it waits for the user.
inline std::string progressText(QWidget* dialog) {
    // Only reads the label with id 1001 and returns at once; progressEndsWith does the waiting and
    // the closing.
    for (QWidget* c : dialog->findChildren<QWidget*>())
        if (c->property("kestoId").toInt() == 1001)
            if (auto* l = qobject_cast<QLabel*>(c)) return fromQt(l->text()).str();
    return "";
}

inline QWidget* progressDialog() { return visibleWindow("Operazione in corso"); }

// The dialog has one button with this id for both purposes: while the work runs a click cancels
// it, and once its label is "&Chiudi" a click closes the dialog.
inline QPushButton* progressButton(QWidget* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("kestoId").toInt() == 2) return b;
    return nullptr;
}

// Waits until the progress dialog has ended with `text` and waits for the
// user ("&Chiudi"), then closes it. False when it never showed it or did
// not go.
inline bool progressEndsWith(const std::string& text, int limitMs = 15000) {
    QWidget* d = nullptr;
    const bool seen = spinUntil([&] {
        // The dialog is looked up afresh on each turn, since it may not exist yet. The text alone
        // is not enough, because the same words could show while work still goes on; the button's
        // label marks the end.
        d = progressDialog();
        return d && progressText(d) == text && progressButton(d) && progressButton(d)->text() == "&Chiudi";
    }, limitMs);
    if (!seen) return false;
    QTest::mouseClick(progressButton(d), Qt::LeftButton);
    return spinUntil([] { return progressDialog() == nullptr; }, 5000);
}

// The last text the progress dialog showed before it went away by itself.
inline bool progressClosesItself(int limitMs = 15000) {
    // The result is ignored on purpose: a quick operation may open and close its dialog between
    // two looks. The function therefore also returns true when no dialog was ever seen.
    spinUntil([] { return progressDialog() != nullptr; }, 2000);
    return spinUntil([] { return progressDialog() == nullptr; }, limitMs);
}

#include "engine/MailboxAccess.h"
// A mailbox access positioned on one message: its lines come from a text;
// it may fail after a number of lines (a dropped connection) or hold a line
// back until the test releases it.
class ScriptedAccess : public MailboxAccess {
public:
    explicit ScriptedAccess(const std::string& text) {
        size_t at = 0;
        // "a\r\n\r\nb" becomes "a", "" and "b". A line break at the very end adds no empty line,
        // and a last line without one is kept.
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
    }
    bool readLine(String& line) override {
        line.clear();
        // The index is checked for -1 before the cast, which would otherwise turn it into a huge
        // number. After 20 seconds the line is handed out even if the test never released it.
        if (holdAt >= 0 && next == static_cast<size_t>(holdAt)) {
            reachedHold = true;
            gui::waitUntil([&] { return release.load(); }, 20000);
        }
        if (failAt >= 0 && next >= static_cast<size_t>(failAt)) {
            failed = true;
            return false;
        }
        if (next >= lines.size()) return false;
        line = String(lines[next++]);
        return true;
    }
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override { count = length; return true; }
    bool atEnd() override { return next >= lines.size(); }
    int32_t connect() override { return 0; }
    int32_t disconnect() override { return 0; }
    // Only counts. It does not wake a reader that is being held; that needs release.
    int32_t abort() override {
        ++aborts;
        return 0;
    }
    int32_t login() override { return 0; }
    int32_t status() override { return 0; }
    int32_t messageCount() override { return 1; }
    int32_t fetchHeaders(int32_t, int32_t) override { return 0; }
    int32_t retrieve(int32_t) override { return 0; }
    int32_t remove(int32_t) override { return 0; }
    int32_t selectLatest(int32_t) override { return 0; }
    int32_t nextHeader(int32_t, Message&, int32_t&, bool& done) override { done = true; return 0; }
    int32_t endHeaders() override { return 0; }
    bool isConnected() override { return true; }
    bool canDelete() override { return false; }
    bool ping() override { return true; }
    String errorText() override { return "Errore n. 104"; }
    String messageName(int32_t) override { return ""; }
    bool readFailed() override { return failed; }

    std::vector<std::string> lines;
    size_t next = 0;
    // Line indexes from 0, with -1 for never.
    long failAt = -1, holdAt = -1;
    std::atomic<bool> release{false}, reachedHold{false};
    std::atomic<int> aborts{0};   // the connection closed under the worker
    bool failed = false;
};
