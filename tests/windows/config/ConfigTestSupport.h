#pragma once
// Shared pieces of the configuration window tests: the program's services
// over a private data directory, message boxes that answer from a script and
// remember what they showed, and access to a dialog's widgets by id.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <deque>
#include <mutex>
#include <vector>
#include "GuiTestSupport.h"
#include "TempDir.h"
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "ui/Cp1252.h"
#include "windows/AppServices.h"

class TestServices : public AppServices {
public:
    TestServices()
        : data_(dir_.path() + "/"), folders_(dir_.path() + "/Kesto.Folders/") {}
    Configuration& configuration() override { return configuration_; }
    AddressBook* addressBook() override { return &book_; }
    const String& programDirectory() const override { return data_; }
    const String& dataDirectory() const override { return data_; }
    const String& foldersDirectory() const override { return folders_; }
    Subject& windowRegistry() override { return registry_; }
    const QFont* uiFont() const override { return nullptr; }
    const QFont* fixedFont() const override { return nullptr; }
    MessageLoop* mainLoop() override { return nullptr; }
    WindowHandle mainWindowHandle() const override { return 0; }
    bool saveConfiguration() override { return configuration_.writeConfiguration(data_ + "Kesto.cfg"); }
    bool saveAddressBook() override {
        ++addressBookSaves;
        return book_.save(data_ + "Kesto.dir");
    }
    ChatService* chat() override { return nullptr; }

    int addressBookSaves = 0;
    Configuration configuration_;
    AddressBook book_;

private:
    TempDir dir_;
    String data_, folders_;
    Subject registry_;
};

// Every box shown, and the answers to give, in order (IDOK when none is left).
class ScriptedBoxes : public MessageBoxHandler {
public:
    struct Shown {
        std::string text, caption;
        uint32_t flags;
    };
    ScriptedBoxes() { setMessageBoxHandler(this); }
    ~ScriptedBoxes() override { setMessageBoxHandler(nullptr); }
    int show(uint64_t, const String& text, const String& caption, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(lock_);
        shown_.push_back({text.str(), caption.str(), flags});
        if (answers_.empty()) return IDOK;
        int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    void answer(int id) {
        std::lock_guard<std::mutex> hold(lock_);
        answers_.push_back(id);
    }
    std::vector<Shown> shown() {
        std::lock_guard<std::mutex> hold(lock_);
        return shown_;
    }
    size_t count() { return shown().size(); }
    Shown last() {
        auto s = shown();
        return s.empty() ? Shown{} : s.back();
    }
    bool waitFor(size_t n) { return spinUntil([&] { return count() >= n; }); }

private:
    std::mutex lock_;
    std::vector<Shown> shown_;
    std::deque<int> answers_;
};

template <class T>
T* child(QWidget* window, int id) {
    if (!window) return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("kestoId").toInt() == id)
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

// Types into an edit (or an editable combo) as the user would replace its text.
inline void typeInto(QWidget* window, int id, const char* text) {
    if (auto* e = child<QLineEdit>(window, id)) {
        e->selectAll();
        e->setFocus();
        if (*text) QTest::keyClicks(e, QString::fromUtf8(text));
        else QTest::keyClick(e, Qt::Key_Delete);
        return;
    }
    if (auto* c = child<QComboBox>(window, id)) c->setEditText(QString::fromUtf8(text));
}

inline QString fieldText(QWidget* window, int id) {
    if (auto* e = child<QLineEdit>(window, id)) return e->text();
    if (auto* c = child<QComboBox>(window, id)) return c->currentText();
    return QString();
}

inline void click(QWidget* window, int id) {
    auto* b = child<QAbstractButton>(window, id);
    if (b) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

// The widget that has the focus in the window, by id (0 when none).
inline int focusedId(QWidget* window) {
    QWidget* f = window ? window->focusWidget() : nullptr;
    while (f && !f->property("kestoId").isValid()) f = f->parentWidget();
    return f ? f->property("kestoId").toInt() : 0;
}

// Waits until no visible window has this title.
inline bool waitGone(const QString& title) { return spinUntil([&] { return visibleWindow(title) == nullptr; }); }
