// Controls on real widgets: list view keys and sorting, list box right
// clicks, menus and popups, toolbar commands.

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <mutex>
#include <thread>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/ListView.h"
#include "ui/LargeText.h"
#include "ui/ListViewWidget.h"
#include "ui/QtMessageBox.h"
#include "ui/Menu.h"
#include "ui/Resources.h"
#include "ui/Toolbar.h"
#include "ui/VirtualKeys.h"
#include "GuiTestSupport.h"

namespace {

// Registers the dialogs, the menu and the string that the tests load by number. The static
// initializer runs once per process, so any test may call this first, and a parse error is
// reported in the test that happened to do so.
void addResources() {
    static bool added = [] {
        QString error;
        bool ok = Resources::addFromText(
            "dialog 9010 320 160\n"
            "  caption \"Liste\"\n"
            "  listview 30 \"\" 7 20 150 80\n"
            "  listbox 31 \"\" 165 20 70 80\n"
            "  combobox 32 \"\" 165 110 70 60 dropdownlist sorted\n"
            "  listbox 33 \"\" 240 20 70 50 multiple\n"
            "  edit 34 \"\" 240 80 70 12 number\n"
            "  edit 35 \"uno due tre\" 240 100 70 30 multiline\n"
            "  label 36 \"Sotto\" 165 126 70 8\n"
            "  listbox 37 \"\" 60 104 90 34 extended\n"
            "  defbutton 1 \"OK\" 7 140 50 14\n"
            "end\n"
            "dialog 9011 250 120\n"
            "  caption \"Colonne\"\n"
            "  listview 30 \"\" 0 0 250 100\n"
            "end\n"
            "menu 9510\n"
            "  popup \"Lista\"\n"
            "    item 40001 \"&Apri\"\n"
            "    separator\n"
            "    item 40002 \"&Elimina\\tCanc\"\n"
            "  end\n"
            "end\n"
            "strings\n"
            "  40002 \"Elimina i messaggi scelti\"\n"
            "end\n",
            "ControlsTest", &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }();
    (void)added;
}

// A dialog on a window thread that runs test code on that thread and
// records what reaches it.
class ListDialog;

// An edit whose wrapper takes the right button.
class RightButtonEdit : public Control {
public:
    // Not owned. ListDialog sets it before it calls handleRightButton(), because both handlers
    // write to the dialog's log through it.
    ListDialog* owner = nullptr;
    void onRightButtonDown(uintptr_t keys, intptr_t point) override;
    void onRightButtonUp(uintptr_t keys, intptr_t point) override;
};

class ListDialog : public Dialog {
public:
    ListView view;
    ListBox box;
    ComboBox combo;
    ListBox multiple;
    RightButtonEdit edit;
    // Taken by record() and entries(): the handlers add to the log on the dialog's thread while
    // the test body reads it from another.
    std::mutex mutex;
    std::vector<std::string> log;
    // Starts at -2, which is neither a row nor the -1 of a click on no entry, so a test can tell
    // that no notification has come yet.
    std::atomic<int> rightClickItem{-2};   // the entry the last NM_RCLICK named

    // Ties each wrapper to the control of dialog 9010 with that id. Ids 34, 36 and 37 get no
    // wrapper; the tests reach them through controlWidget() or itemInt().
    bool onInitDialog() override {
        view.attach(this, 30);
        box.attach(this, 31);
        combo.attach(this, 32);
        multiple.attach(this, 33);
        edit.attach(this, 35);
        edit.owner = this;
        edit.handleRightButton();
        return Dialog::onInitDialog();
    }
    // The position arrives packed in one integer; a press at (3, 4) is logged as "dialog down
    // 3,4".
    void onRightButtonDown(uintptr_t, intptr_t point) override {
        record("dialog down " + std::to_string(pointX(point)) + "," + std::to_string(pointY(point)));
    }
    void onRightButtonUp(uintptr_t, intptr_t) override { record("dialog up"); }
    void record(const std::string& s) {
        std::lock_guard<std::mutex> hold(mutex);
        log.push_back(s);
    }
    // Returns a copy made under the lock, so the caller can search it while the dialog's thread
    // goes on adding lines.
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> hold(mutex);
        return log;
    }
    // Logs the id without the notification code, so a menu item, a toolbar button and a change in
    // a control all read "command <id>". The base class still handles the command afterwards.
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override {
        record("command " + std::to_string(commandId(wParam)));
        return Dialog::onCommand(code, wParam, lParam);
    }
    // For LVN_KEYDOWN the item field carries the virtual key, so Delete is logged as "keydown 46".
    // The item of NM_RCLICK goes into rightClickItem and not into the log, which keeps a right
    // click to the one line that onRightClick() writes.
    intptr_t onNotify(int id, int code, WindowHandle control, const NotifyRecord& r) override {
        if (code == LVN_KEYDOWN) record("keydown " + std::to_string(r.item));
        if (code == NM_RETURN) record("return");
        if (code == NM_RCLICK) rightClickItem = r.item;
        return Dialog::onNotify(id, code, control, r);
    }
    // The suffix tells whether the handle passed in is the one the dialog has for this id: "
    // handle" when they agree, " ?" when they do not.
    void onRightClick(int id, WindowHandle control) override {
        record("rightclick " + std::to_string(id) + (control == controlHandle(id) ? " handle" : " ?"));
    }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // The test's own message: wParam is the address of a std::function, called here on the
        // dialog's thread. The message does not own the function, so whoever posts it must keep it
        // alive until it has run.
        if (message == WM_USER + 50) {
            (*reinterpret_cast<std::function<void()>*>(wParam))();
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

// Defined after ListDialog because record() needs the complete type. The caret is read when the
// handler runs, so the log shows whether the press had already moved it.
void RightButtonEdit::onRightButtonDown(uintptr_t keys, intptr_t) {
    owner->record("edit down " + std::to_string(keys) + " caret " + std::to_string(selectionStart()));
}
void RightButtonEdit::onRightButtonUp(uintptr_t, intptr_t) { owner->record("edit up"); }

// The test body plays the user on the GUI thread with QTest, while the dialog lives on a
// BodyThread of its own. Code that uses the control wrappers is sent to that thread with
// onDialogThread(); what comes back is awaited with spinUntil(), since the two threads run side by
// side.
class Controls : public ::testing::Test {
protected:
    ListDialog dialog;
    std::atomic<bool> created{false};
    std::unique_ptr<BodyThread> thread;

    void SetUp() override {
        guiTestLoop();
        addResources();
        // The dialog is created, pumped and destroyed on this one thread. pump() returns when the
        // thread is told to stop, and destroy() then runs before the thread ends.
        thread = std::make_unique<BodyThread>([this](BodyThread& self) {
            dialog.createFromResource(&self, nullptr, 9010);
            dialog.show();
            created = true;
            self.pump();
            dialog.destroy();
        });
        thread->start();
        // created is tested first: until it is set the other thread may still be building the
        // dialog, and its widget must not be looked at.
        ASSERT_TRUE(spinUntil([&] { return created.load() && dialog.widget() && dialog.widget()->isVisible(); }));
    }
    void TearDown() override {
        // The thread's body captured this, so it has to be finished before the fixture's members
        // are destroyed.
        thread->stopAndWait(3000);
        thread.reset();
    }
    // Runs code on the dialog's thread and waits for it.
    void onDialogThread(std::function<void()> f) {
        std::atomic<bool> done{false};
        std::function<void()> call = [&] {
            f();
            done = true;
        };
        // The message carries the address of a local, so this frame has to stay until call has
        // run; the wait below is what holds it. A timeout there ends this helper with a failure
        // but does not return from the test that called it.
        dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&call), 0);
        ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    }
    ListViewWidget* viewWidget() { return dynamic_cast<ListViewWidget*>(dialog.controlWidget(30)); }
    // Reads the cells from the widget's model in row order. Rows still waiting in the ListView's
    // queue are therefore not in the result.
    std::vector<QString> column(int c) {
        std::vector<QString> out;
        ListViewModel* m = viewWidget()->listModel();
        for (int i = 0; i < m->count(); ++i) out.push_back(m->text(i, c));
        return out;
    }
    // Clicks 5 pixels inside the left edge of the section. The position is relative to the
    // header's viewport, so the event has to go to the viewport too.
    void clickHeader(int section) {
        QHeaderView* h = viewWidget()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    }
};

// Builds the expected column in the type that column() returns, so that the two can be compared
// with ==.
std::vector<QString> q(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

}  // namespace

// Keys belong to rows and not to positions: they are noted at insertion, and after several sorts
// findByKey() must still lead to the same names.
TEST_F(Controls, ListViewSortsByHeaderClicksAndKeepsKeys) {
    std::map<std::string, uint32_t> keys;
    onDialogThread([&] {
        ListView& v = dialog.view;
        EXPECT_EQ(v.insertColumn(0, "Nome", 50, true), 0);
        EXPECT_EQ(v.insertColumn(1, "Numero", 60, false), 1);
        for (const char* name : {"carlo", "Anna", "bruno"}) {
            // Row -1 appends, and the call returns the index the new row got, which the next two
            // calls need.
            int row = v.insertItem(-1);
            v.setItemText(row, 0, name);
            keys[name] = v.getItemKey(row);
        }
        // The rows are still in insertion order here: carlo gets 3, Anna 1, bruno 2. With Dario's
        // 0, sorting by this column gives Dario, Anna, bruno, carlo.
        v.setItemText(0, 1, "3");
        v.setItemText(1, 1, "1");
        v.setItemText(2, 1, "2");
        keys["Dario"] = v.queueRow({"Dario", "0"});   // buffered: inserted before the next operation
        EXPECT_EQ(v.count(), 4);
    });
    // Keys count up from 1 in the order of insertion. A queued row draws from the same count at
    // once, so Dario follows bruno's 3 with 4.
    EXPECT_EQ(keys["carlo"], 1u);
    EXPECT_EQ(keys["bruno"], 3u);
    EXPECT_EQ(keys["Dario"], 4u);

    // Upper and lower case count as the same: a comparison by bytes would put Anna and Dario, with
    // their capitals, before bruno and carlo.
    const auto ascending = q({"Anna", "bruno", "carlo", "Dario"});
    const auto descending = q({"Dario", "carlo", "bruno", "Anna"});
    // The first click sorts ascending, the second turns the order round and the third turns it
    // back. Each order is awaited before the next click, because the click's return does not mean
    // that the rows have moved.
    clickHeader(0);
    EXPECT_TRUE(spinUntil([&] { return column(0) == ascending; }));
    clickHeader(0);
    EXPECT_TRUE(spinUntil([&] { return column(0) == descending; }));
    clickHeader(0);
    EXPECT_TRUE(spinUntil([&] { return column(0) == ascending; }));
    EXPECT_EQ(dialog.view.sortDirection(), 1);
    EXPECT_EQ(viewWidget()->header()->sortIndicatorSection(), 0);

    clickHeader(1);   // another column starts ascending and takes the arrow
    EXPECT_TRUE(spinUntil([&] { return column(0) == q({"Dario", "Anna", "bruno", "carlo"}); }));
    EXPECT_EQ(dialog.view.sortColumn(), 1);
    EXPECT_EQ(dialog.view.sortDirection(), 1);
    EXPECT_EQ(viewWidget()->header()->sortIndicatorSection(), 1);

    onDialogThread([&] {
        dialog.view.sortBy(0, 0);   // no direction: order kept, arrow moved
        EXPECT_EQ(dialog.view.sortColumn(), 0);
        for (auto& [name, key] : keys) {
            int row = dialog.view.findByKey(key);
            EXPECT_EQ(dialog.view.getItemText(row, 0).str(), name);
        }
        // An unknown key gives -1. The text search ignores case: "BRUNO" finds bruno in row 2 of
        // Dario, Anna, bruno, carlo.
        EXPECT_EQ(dialog.view.findByKey(999), -1);
        EXPECT_EQ(dialog.view.findByText(0, "BRUNO"), 2);
        // Column -1 means that no column is the sorted one. The two checks after this block show
        // what it leaves alone: the rows keep their order and the header's arrow stays on section
        // 0, where the call above put it.
        dialog.view.sortBy(-1, 3);
        EXPECT_EQ(dialog.view.sortColumn(), -1);
    });
    EXPECT_EQ(column(0), q({"Dario", "Anna", "bruno", "carlo"}));
    EXPECT_EQ(viewWidget()->header()->sortIndicatorSection(), 0);
}

TEST_F(Controls, ListViewKeysSelectionAndKeyMap) {
    onDialogThread([&] {
        dialog.view.insertColumn(0, "Oggetto", 100, false);
        dialog.view.appendRows({{"uno"}, {"due"}, {"tre"}});
        dialog.view.addKeyCommand(VK_DELETE, 40002);
        // selectItem() returns the row that was selected before: -1 at first, then 1. It replaces
        // the selection, so firstSelected() is 2 after the second call and not 1.
        EXPECT_EQ(dialog.view.selectItem(1), -1);
        EXPECT_EQ(dialog.view.firstSelected(), 1);
        EXPECT_EQ(dialog.view.selectItem(2), 1);
        EXPECT_EQ(dialog.view.firstSelected(), 2);
    });
    ListViewWidget* v = viewWidget();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Delete);
    QTest::keyClick(v, Qt::Key_Return);
    // Two key presses give three entries, because Delete is both notified and turned into its
    // mapped command.
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 3; }));
    std::vector<std::string> got = dialog.entries();
    // The notification, the key map's command (posted by the control when it
    // handles the key, so it may come after later input) and Enter.
    for (const char* e : {"keydown 46", "command 40002", "return"})
        EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
    // Compares the places of the first matches. The command is left out of this check, as its
    // place in the log is open.
    EXPECT_LT(std::find(got.begin(), got.end(), "keydown 46"), std::find(got.begin(), got.end(), "return"));
}

TEST_F(Controls, ListBoxRightClickSelectsAndReachesOnRightClick) {
    onDialogThread([&] {
        for (const char* s : {"uno", "due", "tre"}) dialog.box.addString(s);
        dialog.box.setItemData(1, 77);
        // Filling the box selects nothing, so the selection found later must come from the right
        // press.
        EXPECT_EQ(dialog.box.currentIndex(), -1);
    });
    auto* list = static_cast<QListWidget*>(dialog.controlWidget(31));
    // Item rectangles are in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the list itself.
    QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, second);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, second);
    // As a left press would, the right press changes the selection first.
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 2; }));
    // The order shows the two steps: the press changes the selection and sends the box's command,
    // then the right click is reported.
    EXPECT_EQ(dialog.entries(), (std::vector<std::string>{"command 31", "rightclick 31 handle"}));
    EXPECT_EQ(dialog.rightClickItem.load(), 1);
    // Below the last entry: the release names no entry (a menu there must
    // not act on the entry that had the caret), and the choice stays.
    const QPoint empty(second.x(), list->visualItemRect(list->item(2)).bottom() + 20);
    // Makes sure that the point still lies inside the list; otherwise the click would not test the
    // empty part below the entries.
    ASSERT_LT(empty.y(), list->viewport()->height());
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, empty);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, empty);
    // One more entry is enough this time: the selection does not change, so no second "command 31"
    // is expected before the right click.
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 3; }));
    EXPECT_EQ(dialog.entries().back(), "rightclick 31 handle");
    EXPECT_EQ(dialog.rightClickItem.load(), -1);
    onDialogThread([&] {
        EXPECT_EQ(dialog.box.currentIndex(), 1);
        EXPECT_EQ(dialog.box.itemText(1), "due");
        EXPECT_EQ(dialog.box.itemData(1), 77);
        EXPECT_EQ(dialog.box.textLength(2), 3);
        // Removing entry 0 leaves two of the three entries; index 5 is out of range and is refused
        // with false.
        EXPECT_TRUE(dialog.box.deleteString(0));
        EXPECT_EQ(dialog.box.count(), 2);
        EXPECT_FALSE(dialog.box.deleteString(5));
    });
}

TEST_F(Controls, PopupMenusReturnTheCommandOrSendIt) {
    // returnCommand decides whether popupAtCursor() gives back the chosen id or sends it to the
    // dialog as a command. choose is the item's text as the QAction holds it, or null for Esc;
    // command is the log line expected, or null for none.
    struct Case { bool returnCommand; const char* choose; int expected; const char* command; };
    const Case cases[] = {
        {true, "&Apri", 40001, nullptr},
        {false, "&Elimina\tCanc", 0, "command 40002"},
        {true, nullptr, 0, nullptr},   // cancelled with Esc
    };
    for (const Case& c : cases) {
        dialog.log.clear();
        // -1 means that the popup has not returned yet; the results expected here are 0 or an
        // item's id.
        std::atomic<int> result{-1};
        // popupAtCursor() blocks the dialog's thread until the menu closes. The function is
        // therefore posted directly: onDialogThread() would wait for it to finish, and the test
        // body could not go on to click.
        std::function<void()> popup = [&] {
            Menu menu;
            EXPECT_TRUE(menu.load(9510));
            result = menu.popupAtCursor(dialog, 0, c.returnCommand);
            menu.destroy();
        };
        dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&popup), 0);
        QMenu* shown = nullptr;
        // The cast gives null when there is no popup or when it is not a QMenu, so the loop goes
        // on until the menu is really up.
        ASSERT_TRUE(spinUntil([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        if (c.choose) {
            QAction* action = nullptr;
            for (QAction* a : shown->actions())
                if (a->text() == c.choose) action = a;
            ASSERT_NE(action, nullptr);
            // actionGeometry() is relative to the menu, so the click lands in the middle of the
            // chosen item.
            QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
        } else {
            QTest::keyClick(shown, Qt::Key_Escape);
        }
        ASSERT_TRUE(spinUntil([&] { return result.load() != -1; }));
        EXPECT_EQ(result.load(), c.expected);
        // Leaves time for a command to reach the log. The cases that expect none need it as well,
        // or an unwanted command could arrive after the check.
        spinFor(30);
        std::vector<std::string> commands;
        // rfind with start 0 matches at the very beginning, so this picks the entries that start
        // with "command" and leaves out other lines.
        for (const std::string& e : dialog.entries())
            if (e.rfind("command", 0) == 0) commands.push_back(e);
        EXPECT_EQ(commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    }
}

TEST_F(Controls, MenuItemsCanBeAddedCheckedAndEnabled) {
    onDialogThread([&] {
        Menu menu;
        EXPECT_TRUE(menu.load(9510));
        EXPECT_EQ(menu.submenuCount(), 1);
        // The id is found although the item sits inside the popup "Lista" and not at the top
        // level. An id that the menu does not hold, such as 123, gives false.
        EXPECT_TRUE(menu.check(40002, true));
        EXPECT_TRUE(menu.isChecked(40002));
        EXPECT_FALSE(menu.check(123, true));
        Menu popup;
        EXPECT_TRUE(popup.createPopup());
        EXPECT_TRUE(popup.appendItem(7, "Sette"));
        EXPECT_TRUE(popup.enable(7, false));
        EXPECT_FALSE(menu.systemMenu(dialog));
    });
}

TEST_F(Controls, ToolbarButtonsPostTheirCommandsWithStringTableTips) {
    // Declared outside the posted code, because the checks on the GUI thread still need the
    // toolbar after that code has returned.
    Toolbar bar;
    onDialogThread([&] {
        ASSERT_EQ(bar.create(dialog, 0, 40), 0);
        // Returns the index of the first image added. STD_DELETE is an offset within that set, so
        // the button's image is the sum of the two.
        int first = bar.addStandardBitmap(IDB_STD_LARGE_COLOR);
        EXPECT_EQ(first, 0);
        EXPECT_TRUE(bar.addButton(first + STD_DELETE, 40002, 0, TBSTYLE_BUTTON, 0, 0));
        // A separator counts as a button, hence the 2 below.
        EXPECT_TRUE(bar.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0));
        EXPECT_EQ(bar.buttonCount(), 2);
    });
    QToolBar* t = bar.widget();
    ASSERT_NE(t, nullptr);
    QAction* remove = t->actions().front();
    // No tip was given to addButton(): the text is the string table's entry with the same number
    // as the button's command.
    EXPECT_EQ(remove->toolTip(), "Elimina i messaggi scelti");
    QTest::mouseClick(t->widgetForAction(remove), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !dialog.entries().empty(); }));
    EXPECT_EQ(dialog.entries().front(), "command 40002");
    EXPECT_EQ(t->y(), 0);   // over the top of the client area
}

TEST_F(Controls, SortedComboBoxAndUserChoice) {
    onDialogThread([&] {
        // Added out of order, but the resource says sorted, and case does not count: the list
        // becomes alfa, Beta, Gamma.
        for (const char* s : {"Gamma", "alfa", "Beta"}) dialog.combo.addString(s);
        EXPECT_EQ(dialog.combo.count(), 3);
        EXPECT_EQ(dialog.combo.itemText(0), "alfa");
        // Index 3 is one past the last entry and gives an empty text.
        EXPECT_EQ(dialog.combo.itemText(3), "");
        EXPECT_TRUE(dialog.combo.setCurrentIndex(2));
        EXPECT_EQ(dialog.combo.currentIndex(), 2);
        EXPECT_TRUE(dialog.combo.setItemData(1, 5));
        EXPECT_EQ(dialog.combo.itemData(1), 5);
    });
    EXPECT_TRUE(dialog.entries().empty());   // the program's own changes send nothing
    auto* combo = static_cast<QComboBox*>(dialog.controlWidget(32));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);   // the user's choice
    ASSERT_TRUE(spinUntil([&] { return !dialog.entries().empty(); }));
    EXPECT_EQ(dialog.entries().front(), "command 32");
    // The selection stood on index 2, Gamma; the Up key moved it to index 1, Beta.
    onDialogThread([&] { EXPECT_EQ(dialog.combo.currentIndex(), 1); });
}

TEST_F(Controls, AMessageBoxEndsWhenItsOwnerWindowIsDestroyed) {
    // The box is a child of its owner's widget and goes with it: the call
    // waiting for the answer must return instead of waiting forever.
    installQtMessageBox();
    std::atomic<int> result{-1};
    // The call blocks the dialog's thread, yet the second message below must still be handled
    // there, from inside the box's own wait.
    std::function<void()> ask = [&] {
        result = showMessageBox(dialog.handle(), "Eliminare il messaggio?", "Conferma eliminazione", MB_YESNO | MB_ICONQUESTION);
    };
    // The fixture's thread calls destroy() again when it stops, so a second call on a destroyed
    // dialog has to be accepted.
    std::function<void()> close = [&] { dialog.destroy(); };
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&ask), 0);
    // The box must be on screen before the dialog is destroyed; otherwise the test would not show
    // that a running wait ends.
    ASSERT_NE(waitForWindow("Conferma eliminazione"), nullptr);
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&close), 0);
    EXPECT_TRUE(spinUntil([&] { return result.load() != -1; }, 3000));
    EXPECT_EQ(result.load(), IDCANCEL);   // closed without an answer
    // Clears the handler so that it does not stay in place for the tests that follow.
    setMessageBoxHandler(nullptr);
}

namespace {
// Columns added in onInitDialog, before the list has ever been shown.
class ColumnsDialog : public Dialog {
public:
    ListView view;
    // The last argument of insertColumn() tells a share of the width in percent (true) from a
    // width in pixels (false): 10 %, 85 % and 40 pixels here.
    bool onInitDialog() override {
        view.attach(this, 30);
        view.insertColumn(0, "Stato", 10, true);
        view.insertColumn(1, "Casella", 85, true);
        view.insertColumn(2, "Fisso", 40, false);
        return Dialog::onInitDialog();
    }
};
}  // namespace

TEST(ListViewColumns, PercentagesFollowTheRealWidthAtTheFirstShow) {
    guiTestLoop();
    addResources();
    // Declared before the thread, whose body uses it by reference, so it is destroyed after the
    // thread object.
    ColumnsDialog dialog;
    std::atomic<bool> shown{false};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, 9011);
        dialog.show();
        shown = true;
        self.pump();
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return shown.load() && dialog.widget() && dialog.widget()->isVisible(); }));
    auto* v = dynamic_cast<ListViewWidget*>(dialog.controlWidget(30));
    // The shares are taken from the viewport, the area that really shows columns, and not from the
    // whole widget with its frame.
    const int client = v->viewport()->width();
    ASSERT_GT(client, 200);
    // Whole-number division drops the fraction: a viewport of 405 pixels gives columns of 40 and
    // 344, while the fixed one stays at 40.
    EXPECT_EQ(v->header()->sectionSize(0), 10 * client / 100);
    EXPECT_EQ(v->header()->sectionSize(1), 85 * client / 100);
    EXPECT_EQ(v->header()->sectionSize(2), 40);
    EXPECT_EQ(v->columnPercent(1), 85);   // the list keeps the percentage
    thread.stopAndWait(3000);
}

TEST(ListViewColumns, ALastColumnGivenAsAShareFillsTheRestOfTheWidth) {
    // Shares that do not add up to the whole (a mailbox's 96 %) leave no
    // empty header beyond the last column, at the first show or wider.
    guiTestLoop();
    addResources();
    struct SharesDialog : Dialog {
        ListView view;
        bool onInitDialog() override {
            view.attach(this, 30);
            // The shares are 20, 35, 20 and 20, together 95 %. The last column has to take the
            // missing 5 % and the pixels lost by rounding.
            for (int c = 0; c < 4; ++c) view.insertColumn(c, "C", c == 1 ? 35 : 20, true);
            return Dialog::onInitDialog();
        }
    } dialog;
    std::atomic<bool> shown{false};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, 9011);
        dialog.show();
        shown = true;
        self.pump();
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return shown.load() && dialog.widget() && dialog.widget()->isVisible(); }));
    auto* v = dynamic_cast<ListViewWidget*>(dialog.controlWidget(30));
    // The right edge of the last column, index 3, in viewport coordinates. When it equals the
    // viewport's width, no empty header is left.
    auto columnsEnd = [&] { return v->header()->sectionViewportPosition(3) + v->header()->sectionSize(3); };
    EXPECT_EQ(v->header()->sectionSize(0), 20 * v->viewport()->width() / 100);
    EXPECT_EQ(columnsEnd(), v->viewport()->width());
    const int before = v->viewport()->width();
    v->resize(v->width() + 120, v->height());   // as an anchored list does when its window grows
    // The second condition is needed because the first already held before the resize; alone it
    // could succeed before the list had grown.
    EXPECT_TRUE(spinUntil([&] { return columnsEnd() == v->viewport()->width() && v->viewport()->width() > before; }))
        << columnsEnd() << " " << v->viewport()->width();
    // The shares follow the wider list (the subject grows, not only the last
    // column) until the user sets a width of their own, which then stays.
    EXPECT_EQ(v->header()->sectionSize(1), 35 * v->viewport()->width() / 100);
    // Sets the width on the header directly, as dragging its edge would. From here on column 1 no
    // longer follows its 35 %.
    v->header()->resizeSection(1, 77);
    v->resize(v->width() + 60, v->height());
    EXPECT_TRUE(spinUntil([&] { return columnsEnd() == v->viewport()->width(); }));
    EXPECT_EQ(v->header()->sectionSize(1), 77);
    thread.stopAndWait(3000);
}

TEST_F(Controls, ComboBoxHeightIsOneLineAndNumberEditsTakeDigitsOnly) {
    auto* combo = static_cast<QComboBox*>(dialog.controlWidget(32));
    // In the resource this label starts 16 units below the combo box's top, so a combo box as tall
    // as its 60 units would cover it.
    QWidget* below = dialog.controlWidget(36);
    // The 60 units of the resource are the open list's height.
    EXPECT_EQ(combo->height(), combo->sizeHint().height());
    EXPECT_LT(combo->geometry().bottom(), below->geometry().top());
    EXPECT_GE(combo->maxVisibleItems(), 3);

    auto* number = static_cast<QLineEdit*>(dialog.controlWidget(34));
    number->setFocus();
    // The letter, the minus sign and the space are refused as they are typed, so the digits around
    // them join to 123.
    QTest::keyClicks(number, "1a2-3 ");
    EXPECT_EQ(number->text(), "123");
    onDialogThread([&] { EXPECT_EQ(dialog.itemInt(34), 123); });
}

TEST_F(Controls, ListViewSelectionFocusImagesAndWideKeys) {
    // It needs more than 32 bits, so a key cut to 32 bits anywhere on its way would come back
    // changed.
    const uint64_t wide = 0x0000'7F12'3456'789AULL;   // a pointer-sized value of the owner's
    onDialogThread([&] {
        ListView& v = dialog.view;
        v.insertColumn(0, "Oggetto", 80, false);
        v.insertColumn(1, "Da", 80, false);
        // A row gives its texts, the image of its first column and its key. The checks below read
        // back 2 and -1 as images and the wide value as the key of row 1.
        v.appendRows(std::vector<ListRow>{{{"uno", "a"}, 2, 0}, {{"due", "b"}, -1, wide}, {{"tre", "c"}, 1, 0}});
        EXPECT_EQ(v.getItemImage(0, 0), 2);
        EXPECT_EQ(v.getItemImage(1, 0), -1);
        EXPECT_EQ(v.getItemKey(1), wide);
        EXPECT_EQ(v.findByKey(wide), 1);

        // Unlike selectItem(), setSelected() adds a row to the selection, so rows 0 and 2 end up
        // selected together. A row that does not exist, such as 7, gives false.
        EXPECT_TRUE(v.setSelected(0, true));
        EXPECT_TRUE(v.setSelected(2, true));
        EXPECT_EQ(v.selectedRows(), (std::vector<int>{0, 2}));
        EXPECT_EQ(v.selectedCount(), 2);
        EXPECT_TRUE(v.isSelected(2));
        EXPECT_FALSE(v.isSelected(1));
        EXPECT_FALSE(v.setSelected(7, true));
        EXPECT_TRUE(v.setFocusRow(1));   // the focus mark moves, the selection stays
        EXPECT_EQ(v.focusRow(), 1);
        EXPECT_EQ(v.selectedRows(), (std::vector<int>{0, 2}));
        v.clearFocusRow();
        EXPECT_EQ(v.focusRow(), -1);
        v.clearSelection();
        EXPECT_EQ(v.selectedCount(), 0);
        EXPECT_EQ(v.firstSelected(), -1);
    });
}

TEST_F(Controls, QueuedRowsTakeImagesAndChangesByKeyWithoutAFlush) {
    onDialogThread([&] {
        ListView& v = dialog.view;
        v.insertColumn(0, "Oggetto", 80, false);
        v.insertColumn(1, "Stato", 80, false);
        v.appendRows({{"primo", ""}});
        const ListView::Key first = v.getItemKey(0);
        // The key is returned before the row exists in the widget, so the caller can already
        // address changes to it.
        const ListView::Key a = v.queueRow({"secondo", ""}, 0, 3);
        const ListView::Key b = v.queueRow({"terzo"});
        // Changes by key of rows still queued stay in the queue...
        EXPECT_TRUE(v.setKeyText(a, 1, "letto"));
        EXPECT_TRUE(v.setKeyImage(b, 0, 4));
        EXPECT_TRUE(v.setKeyText(first, 1, "nuovo"));   // an inserted row: on the widget
        // The key 999 belongs neither to a queued row nor to an inserted one.
        EXPECT_FALSE(v.setKeyText(999, 0, "x"));
        // Reads the widget's model and not the ListView, because asking the ListView for its count
        // would itself insert the queued rows.
        EXPECT_EQ(viewWidget()->listModel()->count(), 1);   // ...and do not insert them
        EXPECT_EQ(v.count(), 3);                              // a row operation does
        // The rows arrive with the changes made while they were queued: row 1 has its new text and
        // the image 3 it was queued with, row 2 the image 4 it was given later.
        EXPECT_EQ(v.getItemText(1, 1), "letto");
        EXPECT_EQ(v.getItemImage(1, 0), 3);
        EXPECT_EQ(v.getItemImage(2, 0), 4);
        EXPECT_EQ(v.getItemText(0, 1), "nuovo");
    });
}

TEST_F(Controls, CellChangesFromOtherThreadsArriveThroughTheOwnersQueue) {
    std::vector<ListView::Key> keys;
    onDialogThread([&] {
        dialog.view.insertColumn(0, "Casella", 80, false);
        dialog.view.insertColumn(1, "Stato", 80, false);
        // Rows are queued and not inserted at once, so the first changes from the threads may
        // concern rows that the widget does not have yet.
        for (const char* name : {"posta", "news"}) keys.push_back(dialog.view.queueRow({name, ""}));
    });
    // Check threads report states while the window goes on with its rows.
    std::vector<std::thread> workers;
    // Threads 0 and 2 write to the first row, 1 and 3 to the second. keys is no longer changed, so
    // they can read it without a lock.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_TRUE(dialog.view.postKeyText(keys[t % 2], 1, String::fromInt(t * 100 + i)));
                dialog.view.postKeyImage(keys[t % 2], 0, t);
            }
        });
    // Joined before the last post, so that "fine" is queued behind the 200 texts of the threads
    // and must win in row 0.
    for (auto& w : workers) w.join();
    dialog.view.postKeyText(keys[0], 1, "fine");   // after everything else: the last word
    ListViewModel* m = viewWidget()->listModel();
    ASSERT_TRUE(spinUntil([&] { return m->count() == 2 && m->text(0, 1) == "fine"; }));
    const QString news = m->text(1, 1);
    // Threads 1 and 3 may mix in any way, but each one's changes keep their own order. The last
    // change applied is therefore the last of one of them: 100 + 49 or 300 + 49.
    EXPECT_TRUE(news == "149" || news == "349") << news.toStdString();   // the last of one of its writers
}

TEST_F(Controls, MultipleSelectionListBoxTogglesOneEntryPerClick) {
    onDialogThread([&] {
        for (const char* s : {"anna", "bruno", "carla"}) dialog.multiple.addString(s);
    });
    auto* list = static_cast<QListWidget*>(dialog.controlWidget(33));
    auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // Two plain clicks without a modifier key: in this kind of list the second one adds its entry
    // and leaves the first selected.
    click(0);
    click(2);
    onDialogThread([&] {
        EXPECT_EQ(dialog.multiple.selectedIndexes(), (std::vector<int>{0, 2}));
        EXPECT_EQ(dialog.multiple.caretIndex(), 2);
    });
    click(0);   // a second click takes one entry out again
    onDialogThread([&] {
        EXPECT_EQ(dialog.multiple.selectedIndexes(), (std::vector<int>{2}));
        EXPECT_TRUE(dialog.multiple.isSelected(2));
        EXPECT_FALSE(dialog.multiple.isSelected(0));
        EXPECT_EQ(dialog.multiple.caretIndex(), 0);   // the caret is on the unselected entry
        EXPECT_TRUE(dialog.multiple.setSelected(1, true));
        EXPECT_EQ(dialog.multiple.selectedCount(), 2);
        dialog.multiple.clearSelection();
        EXPECT_EQ(dialog.multiple.selectedCount(), 0);
        EXPECT_FALSE(dialog.multiple.setSelected(9, true));
    });
    // The right button on a selected entry keeps it selected for the menu.
    onDialogThread([&] { dialog.multiple.setSelected(1, true); });
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, second);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, second);
    // The left clicks before may have logged commands of their own, so this searches for the line
    // and does not count entries.
    ASSERT_TRUE(spinUntil([&] {
        auto e = dialog.entries();
        return std::find(e.begin(), e.end(), "rightclick 33 handle") != e.end();
    }));
    // Handled like a left click, the press would have toggled entry 1 off and left nothing
    // selected.
    onDialogThread([&] { EXPECT_EQ(dialog.multiple.selectedIndexes(), (std::vector<int>{1})); });
}

TEST_F(Controls, RightButtonOnAnEditAndOnTheBackground) {
    auto* edit = static_cast<QPlainTextEdit*>(dialog.controlWidget(35));
    // The press places the caret at the pointer (nothing is selected).
    QTextCursor atEnd = edit->textCursor();
    // Puts the caret at the end of the text first, so that a logged caret of 0 proves that the
    // press moved it.
    atEnd.movePosition(QTextCursor::End);
    edit->setTextCursor(atEnd);
    // A new cursor stands at position 0, so its rectangle marks the start of the first word; one
    // pixel to the right is still nearest to that position.
    const QPoint onFirstWord = edit->cursorRect(QTextCursor(edit->document())).center() + QPoint(1, 0);
    QTest::mousePress(edit->viewport(), Qt::RightButton, {}, onFirstWord);
    QTest::mouseRelease(edit->viewport(), Qt::RightButton, {}, onFirstWord);
    // Sent by hand, as the platform would after a right click. Qt's edit would answer it with a
    // menu of its own if the event got through to it.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onFirstWord, edit->viewport()->mapToGlobal(onFirstWord));
    QApplication::sendEvent(edit->viewport(), &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);   // no Qt edit menu

    QWidget* background = dialog.dialogWidget()->client();
    QTest::mousePress(background, Qt::RightButton, {}, QPoint(3, 4));
    QTest::mouseRelease(background, Qt::RightButton, {}, QPoint(3, 4));
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 4; }));
    // The exact list also shows that the clicks on the edit did not reach the dialog's own
    // handlers as well.
    EXPECT_EQ(dialog.entries(), (std::vector<std::string>{"edit down 2 caret 0", "edit up", "dialog down 3,4", "dialog up"}));
}

TEST_F(Controls, ABigTextGoesInPiecesAndComesBackWhole) {
    // Three and a half pieces, CR LF line ends, a no-break space kept as it is.
    std::string big;
    // Stops with the first line that reaches three and a half pieces, so the last piece is only
    // partly filled and the cuts need not fall on line ends.
    for (int i = 0; big.size() < 3 * largetext::kPieceChars + largetext::kPieceChars / 2; ++i)
        big += "riga " + std::to_string(i) + " con\xA0spazio\r\n";
    // The text ends without a line end, so a load that added one would show up in the length.
    big += "ultima";
    const String text(big);
    auto* edit = static_cast<QPlainTextEdit*>(dialog.controlWidget(35));
    onDialogThread([&] {
        dialog.edit.setText(text);
        // The length counts CR LF as two characters, although the Qt document holds a single break
        // for each line.
        EXPECT_EQ(dialog.edit.textLength(), static_cast<int>(text.size()));
        EXPECT_TRUE(dialog.edit.text() == text);
        EXPECT_TRUE(dialog.itemText(35) == text);
        // The document belongs to the GUI thread, so the check is handed over to it. That works
        // because the test body is spinning inside onDialogThread() meanwhile.
        gui::invoke([&] { EXPECT_FALSE(edit->document()->isUndoAvailable()); });   // the load is no edit to undo
        dialog.edit.appendText("\r\ncoda");
        // The added text has 6 characters: CR, LF and the four letters.
        EXPECT_EQ(dialog.edit.textLength(), static_cast<int>(text.size()) + 6);
    });
    EXPECT_FALSE(edit->isReadOnly());   // as it was before the load
    // Gives late change notifications time to arrive, so that one per piece would be counted
    // below.
    spinFor(50);
    int changes = 0;
    for (const std::string& e : dialog.entries()) changes += e == "command 35";
    EXPECT_EQ(changes, 2);   // one for the whole load, one for the appended line
}

TEST_F(Controls, KeysTypedWhileABigTextLoadsAreKeptInOrder) {
    // The user starts typing at once: the keys arrive while the pieces still
    // go over, and take effect after the load, where the caret is.
    std::string big;
    // Twelve pieces make the load long enough for the test body to type while it is still running.
    for (int i = 0; big.size() < 12 * largetext::kPieceChars; ++i) big += "riga " + std::to_string(i) + "\r\n";
    const String text(big);
    auto* edit = static_cast<QPlainTextEdit*>(dialog.controlWidget(35));
    edit->setFocus();
    std::atomic<bool> loaded{false};
    // Posted without onDialogThread(), because the test body has to act during setText() and
    // cannot wait for its end.
    std::function<void()> load = [&] {
        dialog.edit.setText(text);
        loaded = true;
    };
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&load), 0);
    bool typed = false;
    ASSERT_TRUE(spinUntil([&] {
        // The edit is read-only during the load, which is the sign to type now. typed keeps the
        // keys from being sent again in the next round.
        if (!typed && !loaded && edit->isReadOnly()) {   // the pieces are going over
            QTest::keyClicks(edit, "Ciao");
            QTest::keyClick(edit, Qt::Key_Return);
            typed = true;
        }
        return loaded.load();
    }, 20000));
    // Without this, a load that was too quick would leave the case untested and the checks below
    // would fail for another reason.
    ASSERT_TRUE(typed) << "the load ended before a key could be typed";
    spinFor(30);
    const QString shown = edit->toPlainText();
    // The load leaves the caret at the start, so the keys go in before the first line, with Return
    // as the line break.
    EXPECT_TRUE(shown.startsWith("Ciao\nriga 0\n")) << shown.left(40).toStdString();
    const auto lines = static_cast<qsizetype>(std::count(big.begin(), big.end(), '\n'));
    // toPlainText() has one character for each CR LF, so one per line is taken off; "Ciao" and
    // Return add 5.
    EXPECT_EQ(shown.size(), static_cast<qsizetype>(big.size()) - lines + 5);
    EXPECT_TRUE(edit->document()->isModified());   // the user's keys are an edit
    // ... of their own: undoing them leaves the loaded text, which is no edit.
    EXPECT_TRUE(edit->document()->isUndoAvailable());
    while (edit->document()->isUndoAvailable()) edit->undo();
    // The five typed characters are gone again and the loaded text is complete: undo did not go
    // back beyond the load.
    EXPECT_EQ(edit->toPlainText().size(), static_cast<qsizetype>(big.size()) - lines);
}

TEST_F(Controls, RightPressOnTheListViewKeepsASelectionItBelongsTo) {
    onDialogThread([&] {
        dialog.view.insertColumn(0, "Oggetto", 100, false);
        dialog.view.appendRows({{"uno"}, {"due"}, {"tre"}, {"quattro"}});
        // Row 3 is left out, so that the second right click below has a row outside the selection.
        for (int row : {0, 1, 2}) dialog.view.setSelected(row, true);
    });
    ListViewWidget* v = viewWidget();
    auto rightClick = [&](int row) {
        const QPoint p = v->visualRect(v->model()->index(row, 0)).center();
        QTest::mousePress(v->viewport(), Qt::RightButton, {}, p);
        QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, p);
    };
    // On a selected row the menu acts on every selected row; on another row
    // on that row alone. The focus mark follows the pointer either way.
    rightClick(1);
    onDialogThread([&] {
        EXPECT_EQ(dialog.view.selectedRows(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(dialog.view.focusRow(), 1);
    });
    rightClick(3);
    onDialogThread([&] {
        EXPECT_EQ(dialog.view.selectedRows(), (std::vector<int>{3}));
        EXPECT_EQ(dialog.view.focusRow(), 3);
    });
}

TEST_F(Controls, RightPressOnAnExtendedListBoxActsAsALeftPress) {
    // This list has no wrapper in the dialog, so the test fills and reads the Qt widget directly
    // on the GUI thread.
    auto* list = static_cast<QListWidget*>(dialog.controlWidget(37));
    ASSERT_NE(list, nullptr);
    for (const char* s : {"anna", "bruno", "carla"}) list->addItem(s);
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    // Collects the selected rows from top to bottom, so the result does not depend on the order in
    // which they were selected.
    auto selected = [&] {
        std::vector<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) rows.push_back(i);
        return rows;
    };
    auto rightClick = [&](int row) {
        const QPoint p = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, p);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, p);
    };
    rightClick(1);   // on the selection: it stays for the menu
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list->currentRow(), 1);
    // Other than in the "multiple" list, a plain press here replaces the selection and does not
    // toggle a single entry.
    rightClick(2);   // elsewhere: that entry alone, as a left press there
    EXPECT_EQ(selected(), (std::vector<int>{2}));
    EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(Controls, APopupMenuDestroyedWhileShownEndsItsWait) {
    // The window goes on handling its messages during the popup; one of them
    // destroys the menu (the window is closing). The wait must end.
    auto menu = std::make_unique<Menu>();
    std::atomic<int> result{-1};
    std::function<void()> popup = [&] {
        EXPECT_TRUE(menu->load(9510));
        result = menu->popupAtCursor(dialog, 0, true);
    };
    // Runs on the dialog's thread from inside the wait of popupAtCursor(), so a call on this Menu
    // is still active when destroy() is made. The test holds the object itself until the end.
    std::function<void()> destroy = [&] { menu->destroy(); };
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&popup), 0);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&destroy), 0);
    ASSERT_TRUE(spinUntil([&] { return result.load() != -1; }));
    // The same result as for a menu cancelled with Esc.
    EXPECT_EQ(result.load(), 0);
}

TEST_F(Controls, APopupMenuAskedFromAnotherThreadLeavesTheWindowsLoopToItsThread) {
    // A thread without the window (a listener, the main thread) asks for the
    // popup. While it waits, the window's messages are still handled by the
    // window's own thread, and the answer comes back to the asking thread.
    std::atomic<uint64_t> windowThread{0};
    // Notes the id of the window's thread, with which the threads that handle the messages are
    // compared below.
    onDialogThread([&] { windowThread = Thread::currentThreadId(); });
    std::atomic<int> result{-1};
    std::atomic<bool> askerDone{false};
    // Three threads take part: this one waits for the answer, the test body serves the GUI, and
    // the dialog's thread must keep pumping its own messages.
    std::thread asker([&] {
        Menu menu;
        EXPECT_TRUE(menu.load(9510));
        result = menu.popupAtCursor(dialog, 0, true);
        menu.destroy();   // a hand-over: the GUI thread must still serve it
        askerDone = true;
    });
    QMenu* shown = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    std::mutex mutex;
    std::vector<uint64_t> handledOn;
    // Runs on whichever thread dispatches the message. The lock is needed because the test body
    // looks at the size while entries are still being added.
    std::function<void()> note = [&] {
        std::lock_guard<std::mutex> hold(mutex);
        handledOn.push_back(Thread::currentThreadId());
    };
    // Posted while the popup is open. The same function can serve eight messages, because it keeps
    // nothing between calls.
    for (int i = 0; i < 8; ++i) dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&note), 0);
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard<std::mutex> hold(mutex);
        return handledOn.size() == 8;
    }));
    // Read without the lock: the eight messages have been handled, and no more are posted.
    for (uint64_t id : handledOn) EXPECT_EQ(id, windowThread.load());
    QAction* open = nullptr;
    for (QAction* a : shown->actions())
        if (a->text() == "&Apri") open = a;
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(open).center());
    // The outcome is kept and asserted after the join. An assertion here would leave the test with
    // asker still joinable, and destroying such a std::thread ends the program.
    const bool answered = spinUntil([&] { return result.load() != -1; });
    if (!answered) {
        // Free the asker before failing: its wait took a quit meant for it.
        thread->post(WM_QUIT, 0, 0);
    }
    // Waits with spinUntil() until the asker is past menu.destroy(), which needs the GUI thread.
    // Joining at once would block that thread, and neither could go on.
    spinUntil([&] { return askerDone.load(); });
    asker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(result.load(), 40001);
    // The window's thread is still pumping its loop.
    std::atomic<bool> alive{false};
    // One more message after the popup has closed: it is handled only if the window's loop was not
    // ended along with the asker's wait.
    std::function<void()> ping = [&] { alive = true; };
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&ping), 0);
    EXPECT_TRUE(spinUntil([&] { return alive.load(); }));
}
