// Controls on real widgets: list view keys and sorting, list box right
// clicks, menus and popups, toolbar commands.

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/ListView.h"
#include "ui/ListViewWidget.h"
#include "ui/QtMessageBox.h"
#include "ui/Menu.h"
#include "ui/Resources.h"
#include "ui/Toolbar.h"
#include "ui/VirtualKeys.h"
#include "GuiTestSupport.h"

namespace {

void addResources() {
    static bool added = [] {
        QString error;
        bool ok = Resources::addFromText(
            "dialog 9010 240 160\n"
            "  caption \"Liste\"\n"
            "  listview 30 \"\" 7 20 150 80\n"
            "  listbox 31 \"\" 165 20 70 80\n"
            "  combobox 32 \"\" 165 110 70 60 dropdownlist sorted\n"
            "  defbutton 1 \"OK\" 7 140 50 14\n"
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
class ListDialog : public Dialog {
public:
    ListView view;
    ListBox box;
    ComboBox combo;
    std::mutex mutex;
    std::vector<std::string> log;

    bool onInitDialog() override {
        view.attach(this, 30);
        box.attach(this, 31);
        combo.attach(this, 32);
        return Dialog::onInitDialog();
    }
    void record(const std::string& s) {
        std::lock_guard<std::mutex> hold(mutex);
        log.push_back(s);
    }
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> hold(mutex);
        return log;
    }
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override {
        record("command " + std::to_string(commandId(wParam)));
        return Dialog::onCommand(code, wParam, lParam);
    }
    intptr_t onNotify(int id, int code, WindowHandle control, const NotifyRecord& r) override {
        if (code == LVN_KEYDOWN) record("keydown " + std::to_string(r.item));
        if (code == NM_RETURN) record("return");
        return Dialog::onNotify(id, code, control, r);
    }
    void onRightClick(int id, WindowHandle control) override {
        record("rightclick " + std::to_string(id) + (control == controlHandle(id) ? " handle" : " ?"));
    }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_USER + 50) {
            (*reinterpret_cast<std::function<void()>*>(wParam))();
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

class Controls : public ::testing::Test {
protected:
    ListDialog dialog;
    std::atomic<bool> created{false};
    std::unique_ptr<BodyThread> thread;

    void SetUp() override {
        guiTestLoop();
        addResources();
        thread = std::make_unique<BodyThread>([this](BodyThread& self) {
            dialog.createFromResource(&self, nullptr, 9010);
            dialog.show();
            created = true;
            self.pump();
            dialog.destroy();
        });
        thread->start();
        ASSERT_TRUE(spinUntil([&] { return created.load() && dialog.widget() && dialog.widget()->isVisible(); }));
    }
    void TearDown() override {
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
        dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&call), 0);
        ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    }
    ListViewWidget* viewWidget() { return dynamic_cast<ListViewWidget*>(dialog.controlWidget(30)); }
    std::vector<QString> column(int c) {
        std::vector<QString> out;
        ListViewModel* m = viewWidget()->listModel();
        for (int i = 0; i < m->count(); ++i) out.push_back(m->text(i, c));
        return out;
    }
    void clickHeader(int section) {
        QHeaderView* h = viewWidget()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    }
};

std::vector<QString> q(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

}  // namespace

TEST_F(Controls, ListViewSortsByHeaderClicksAndKeepsKeys) {
    std::map<std::string, uint32_t> keys;
    onDialogThread([&] {
        ListView& v = dialog.view;
        EXPECT_EQ(v.insertColumn(0, "Nome", 50, true), 0);
        EXPECT_EQ(v.insertColumn(1, "Numero", 60, false), 1);
        for (const char* name : {"carlo", "Anna", "bruno"}) {
            int row = v.insertItem(-1);
            v.setItemText(row, 0, name);
            keys[name] = v.getItemKey(row);
        }
        v.setItemText(0, 1, "3");
        v.setItemText(1, 1, "1");
        v.setItemText(2, 1, "2");
        keys["Dario"] = v.queueRow({"Dario", "0"});   // buffered: inserted before the next operation
        EXPECT_EQ(v.count(), 4);
    });
    EXPECT_EQ(keys["carlo"], 1u);
    EXPECT_EQ(keys["bruno"], 3u);
    EXPECT_EQ(keys["Dario"], 4u);

    const auto ascending = q({"Anna", "bruno", "carlo", "Dario"});
    const auto descending = q({"Dario", "carlo", "bruno", "Anna"});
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
        EXPECT_EQ(dialog.view.findByKey(999), -1);
        EXPECT_EQ(dialog.view.findByText(0, "BRUNO"), 2);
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
        EXPECT_EQ(dialog.view.selectItem(1), -1);
        EXPECT_EQ(dialog.view.firstSelected(), 1);
        EXPECT_EQ(dialog.view.selectItem(2), 1);
        EXPECT_EQ(dialog.view.firstSelected(), 2);
    });
    ListViewWidget* v = viewWidget();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Delete);
    QTest::keyClick(v, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 3; }));
    std::vector<std::string> got = dialog.entries();
    // The notification, the key map's command (posted by the control when it
    // handles the key, so it may come after later input) and Enter.
    for (const char* e : {"keydown 46", "command 40002", "return"})
        EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
    EXPECT_LT(std::find(got.begin(), got.end(), "keydown 46"), std::find(got.begin(), got.end(), "return"));
}

TEST_F(Controls, ListBoxRightClickSelectsAndReachesOnRightClick) {
    onDialogThread([&] {
        for (const char* s : {"uno", "due", "tre"}) dialog.box.addString(s);
        dialog.box.setItemData(1, 77);
        EXPECT_EQ(dialog.box.currentIndex(), -1);
    });
    auto* list = static_cast<QListWidget*>(dialog.controlWidget(31));
    QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, second);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, second);
    // As a left press would, the right press changes the selection first.
    ASSERT_TRUE(spinUntil([&] { return dialog.entries().size() >= 2; }));
    EXPECT_EQ(dialog.entries(), (std::vector<std::string>{"command 31", "rightclick 31 handle"}));
    onDialogThread([&] {
        EXPECT_EQ(dialog.box.currentIndex(), 1);
        EXPECT_EQ(dialog.box.itemText(1), "due");
        EXPECT_EQ(dialog.box.itemData(1), 77);
        EXPECT_EQ(dialog.box.textLength(2), 3);
        EXPECT_TRUE(dialog.box.deleteString(0));
        EXPECT_EQ(dialog.box.count(), 2);
        EXPECT_FALSE(dialog.box.deleteString(5));
    });
}

TEST_F(Controls, PopupMenusReturnTheCommandOrSendIt) {
    struct Case { bool returnCommand; const char* choose; int expected; const char* command; };
    const Case cases[] = {
        {true, "&Apri", 40001, nullptr},
        {false, "&Elimina\tCanc", 0, "command 40002"},
        {true, nullptr, 0, nullptr},   // cancelled with Esc
    };
    for (const Case& c : cases) {
        dialog.log.clear();
        std::atomic<int> result{-1};
        std::function<void()> popup = [&] {
            Menu menu;
            EXPECT_TRUE(menu.load(9510));
            result = menu.popupAtCursor(dialog, 0, c.returnCommand);
            menu.destroy();
        };
        dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&popup), 0);
        QMenu* shown = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        if (c.choose) {
            QAction* action = nullptr;
            for (QAction* a : shown->actions())
                if (a->text() == c.choose) action = a;
            ASSERT_NE(action, nullptr);
            QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
        } else {
            QTest::keyClick(shown, Qt::Key_Escape);
        }
        ASSERT_TRUE(spinUntil([&] { return result.load() != -1; }));
        EXPECT_EQ(result.load(), c.expected);
        spinFor(30);
        std::vector<std::string> commands;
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
    Toolbar bar;
    onDialogThread([&] {
        ASSERT_EQ(bar.create(dialog, 0, 40), 0);
        int first = bar.addStandardBitmap(IDB_STD_LARGE_COLOR);
        EXPECT_EQ(first, 0);
        EXPECT_TRUE(bar.addButton(first + STD_DELETE, 40002, 0, TBSTYLE_BUTTON, 0, 0));
        EXPECT_TRUE(bar.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0));
        EXPECT_EQ(bar.buttonCount(), 2);
    });
    QToolBar* t = bar.widget();
    ASSERT_NE(t, nullptr);
    QAction* remove = t->actions().front();
    EXPECT_EQ(remove->toolTip(), "Elimina i messaggi scelti");
    QTest::mouseClick(t->widgetForAction(remove), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !dialog.entries().empty(); }));
    EXPECT_EQ(dialog.entries().front(), "command 40002");
    EXPECT_EQ(t->y(), 0);   // over the top of the client area
}

TEST_F(Controls, SortedComboBoxAndUserChoice) {
    onDialogThread([&] {
        for (const char* s : {"Gamma", "alfa", "Beta"}) dialog.combo.addString(s);
        EXPECT_EQ(dialog.combo.count(), 3);
        EXPECT_EQ(dialog.combo.itemText(0), "alfa");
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
    onDialogThread([&] { EXPECT_EQ(dialog.combo.currentIndex(), 1); });
}

TEST_F(Controls, AMessageBoxEndsWhenItsOwnerWindowIsDestroyed) {
    // The box is a child of its owner's widget and goes with it: the call
    // waiting for the answer must return instead of waiting forever.
    installQtMessageBox();
    std::atomic<int> result{-1};
    std::function<void()> ask = [&] {
        result = showMessageBox(dialog.handle(), "Eliminare il messaggio?", "Conferma eliminazione", MB_YESNO | MB_ICONQUESTION);
    };
    std::function<void()> close = [&] { dialog.destroy(); };
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&ask), 0);
    ASSERT_NE(waitForWindow("Conferma eliminazione"), nullptr);
    dialog.post(WM_USER + 50, reinterpret_cast<uintptr_t>(&close), 0);
    EXPECT_TRUE(spinUntil([&] { return result.load() != -1; }, 3000));
    EXPECT_EQ(result.load(), IDCANCEL);   // closed without an answer
    setMessageBoxHandler(nullptr);
}
