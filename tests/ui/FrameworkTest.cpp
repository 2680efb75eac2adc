// The window and dialog framework on real widgets: dialogs built from
// resources in window threads, input arriving as messages in order with
// worker notifications, modal runs on every kind of thread, the result
// stack, key maps, anchored layout, and waiting on the GUI thread.

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <gtest/gtest.h>
#include "base/MessageBox.h"
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include "config/WindowRecords.h"
#include "ui/Control.h"
#include "ui/Menu.h"
#include "ui/Dialog.h"
#include "ui/Resources.h"
#include "ui/WindowRegistry.h"
#include "ui/VirtualKeys.h"
#include "GuiTestSupport.h"

namespace {

constexpr int kTestDialog = 9001;
constexpr int kResizable = 9002;

// The lambda initialises a function-local static, so the text is parsed on the first call only and
// later tests find the dialogs already registered. A parse error is reported in whichever test ran
// first.
void addTestResources() {
    static bool added = [] {
        QString error;
        bool ok = Resources::addFromText(
            "dialog 9001 200 120\n"
            "  caption \"Prova\"\n"
            "  edit 10 \"\" 7 7 100 12\n"
            "  listbox 11 \"\" 7 24 100 50\n"
            "  checkbox 12 \"Scelta\" 7 80 80 10\n"
            "  defbutton 1 \"OK\" 90 100 50 14\n"
            "  button 2 \"Annulla\" 145 100 50 14\n"
            "  button 13 \"Altro\" 7 100 50 14\n"
            "end\n"
            "dialog 9003 200 120\n"
            "  caption \"Menu\"\n"
            "  menu 9511\n"
            "  edit 10 \"\" 7 7 100 12\n"
            "  label 14 \"&Nome:\" 7 22 100 8\n"
            "  listbox 11 \"\" 7 34 100 40\n"
            "  checkbox 12 \"Scelta\" 7 80 80 10\n"
            "  defbutton 1 \"OK\" 90 100 50 14\n"
            "end\n"
            "menu 9511\n"
            "  popup \"&File\"\n"
            "    item 40011 \"&Apri\\tCtrl+O\"\n"
            "  end\n"
            "end\n"
            "accelerators 9511\n"
            "  \"Ctrl+O\" 40011\n"
            "  \"F5\" 40012\n"
            "end\n"
            "dialog 9002 200 100\n"
            "  style resizable\n"
            "  edit 20 \"\" 10 10 100 50 multiline\n"
            "  button 21 \"Sotto\" 10 70 50 14\n"
            "end\n",
            "FrameworkTest", &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }();
    (void)added;
}

// Records what arrives, and lets a test decide what button 13 does.
class RecordingDialog : public Dialog {
public:
    // Guards log: entries are added on the thread that handles the dialog's messages, while the
    // test reads them from the main thread.
    std::mutex mutex;
    std::vector<std::string> log;
    // Runs on the thread that handles command 13, inside onCommand, so it may sleep there or start
    // a nested modal run. While it is empty, command 13 goes to Dialog::onCommand like the others.
    std::function<void(RecordingDialog&)> onOther;

    void record(std::string entry) {
        std::lock_guard<std::mutex> hold(mutex);
        log.push_back(std::move(entry));
    }
    // Returns a copy, so a test can compare the list while the window thread goes on adding to it.
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> hold(mutex);
        return log;
    }
    // The entry is made before the command is acted on, so it is in the log even while onOther is
    // still blocking or running an inner dialog.
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override {
        record("command " + std::to_string(commandId(wParam)));
        if (commandId(wParam) == 13 && onOther) {
            onOther(*this);
            return 0;
        }
        return Dialog::onCommand(code, wParam, lParam);
    }
    // The hundred messages from WM_USER on are logged and consumed here; the rest go to the base
    // class. For example post(WM_USER + 1, 7, 0) gives the entry "user 1:7".
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message >= WM_USER && message < WM_USER + 100) {
            record("user " + std::to_string(message - WM_USER) + ":" + std::to_string(wParam));
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        addTestResources();
    }
};

// The lookup is handed to the GUI thread. The result starts as null and stays so if the hand-over
// is refused.
QWidget* widgetOf(Dialog& d, int id) {
    QWidget* w = nullptr;
    gui::invoke([&] { w = d.controlWidget(id); });
    return w;
}

// The widget is tested first because a dialog has none before it is created and none after it is
// destroyed.
bool visible(Dialog& d) {
    return d.widget() && d.widget()->isVisible();
}

}  // namespace

// The window thread creates the dialog and pumps its messages, while the main thread plays the
// user and two further threads post notifications. Everything must come out of the dialog in the
// order in which it was sent.
TEST_F(Framework, DialogInAWindowThreadGetsInputInOrderWithWorkerNotifications) {
    RecordingDialog dialog;
    std::atomic<bool> created{false};
    BodyThread thread([&](BodyThread& self) {
        EXPECT_EQ(dialog.createFromResource(&self, nullptr, kTestDialog), 0);
        dialog.show();
        created = true;
        self.pump();
        dialog.destroy();
    });
    ASSERT_EQ(thread.start(), 0);
    // The flag is read first: visible() touches the dialog only once the window thread has
    // finished creating it.
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); }));
    EXPECT_EQ(dialog.text(), "Prova");

    auto* other = static_cast<QPushButton*>(widgetOf(dialog, 13));
    QTest::mouseClick(other, Qt::LeftButton);
    std::thread worker([&] {
        dialog.post(WM_USER + 1, 7, 0);
        dialog.post(WM_USER + 2, 8, 0);
    });
    // Joining here puts both worker messages in the queue before the next click, which is what
    // makes the expected order certain.
    worker.join();
    // Clicks near the left edge at half height, on the check mark itself, since the control may be
    // wider than the part that reacts to the mouse.
    QTest::mouseClick(widgetOf(dialog, 12), Qt::LeftButton, {}, QPoint(6, widgetOf(dialog, 12)->height() / 2));
    std::thread([&] { dialog.post(WM_USER + 3, 9, 0); }).join();
    const std::vector<std::string> expected = {"command 13", "user 1:7", "user 2:8", "command 12", "user 3:9"};
    // Waits for the number of entries only; the comparison after it then fails on a wrong order as
    // well as on a wrong entry.
    EXPECT_TRUE(spinUntil([&] { return dialog.entries().size() >= expected.size(); }));
    EXPECT_EQ(dialog.entries(), expected);
    // The check box really is checked, read back from the window thread.
    std::atomic<int> checked{-1};
    std::thread reader([&] { checked = dialog.isItemChecked(12) ? 1 : 0; });
    EXPECT_TRUE(spinUntil([&] { return checked.load() != -1; }));   // never join while it hands over
    reader.join();
    EXPECT_EQ(checked.load(), 1);

    // Text crosses in Windows-1252 both ways.
    dialog.setItemText(10, String("perch\xE9 \x80"));
    // Reads the Qt property and not itemText(), so the check sees the Unicode text itself: byte E9
    // has become U+00E9 and byte 80 the euro sign U+20AC.
    EXPECT_EQ(widgetOf(dialog, 10)->property("text").toString(), QString::fromUtf16(u"perch\u00E9 \u20AC"));
    // Stopping ends pump(), after which the thread's body destroys the dialog; that is why the
    // handle is 0 below.
    thread.stopAndWait(2000);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(dialog.handle(), 0u);
}

// Each case gets a new dialog on a new window thread. The main thread performs one user action,
// and the value returned by runModal() on the other thread is compared with the expected one.
TEST_F(Framework, ModalRunResults) {
    struct Case {
        const char* name;
        std::function<void(RecordingDialog&)> act;
        int expected;
    };
    auto click = [](int id) {
        return [id](RecordingDialog& d) { QTest::mouseClick(static_cast<QPushButton*>(widgetOf(d, id)), Qt::LeftButton); };
    };
    // The keys go to the edit control and not to a button, so Esc and Enter have to find their way
    // from there to the dialog.
    auto key = [](Qt::Key k) {
        return [k](RecordingDialog& d) { QTest::keyClick(widgetOf(d, 10), k); };
    };
    // Esc and the close box give 2, the same as pressing button 2. The last case expects 7, which
    // is no control's id, so it can only come from endModal().
    const Case cases[] = {
        {"OK button", click(1), 1},
        {"Cancel button", click(2), 2},
        {"Esc", key(Qt::Key_Escape), 2},
        {"Enter presses the default button", key(Qt::Key_Return), 1},
        {"close box", [](RecordingDialog& d) { d.widget()->close(); }, 2},
        {"endModal code", click(13), 7},
    };
    for (const Case& c : cases) {
        RecordingDialog dialog;
        dialog.onOther = [](RecordingDialog& d) { d.endModal(7); };
        // No case expects -1, so it can stand for a run that has not ended yet.
        std::atomic<int> result{-1};
        std::atomic<bool> created{false};
        BodyThread thread([&](BodyThread& self) {
            dialog.createFromResource(&self, nullptr, kTestDialog);
            created = true;
            result = dialog.runModal();
            dialog.destroy();
        });
        thread.start();
        ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); })) << c.name;
        c.act(dialog);
        EXPECT_TRUE(spinUntil([&] { return result.load() != -1; })) << c.name;
        EXPECT_EQ(result.load(), c.expected) << c.name;
        // The thread's body refers to the variables of this pass, so it has to be finished before
        // they go out of scope.
        EXPECT_TRUE(spinUntil([&] { return !thread.threadAlive(); }));
    }
}

TEST_F(Framework, NestedModalRunsDisableTheParentAndKeepTheInnerDialogUsable) {
    RecordingDialog outer;
    RecordingDialog inner;
    std::atomic<int> innerResult{-1}, outerResult{-1};
    std::atomic<bool> created{false};
    // Runs on the window thread as the handler of command 13, inside the outer runModal(). The
    // outer handler does not return until the inner run has ended and the inner dialog is
    // destroyed.
    outer.onOther = [&](RecordingDialog& d) {
        inner.createFromResource(nullptr, &d, kTestDialog);
        innerResult = inner.runModal();
        inner.destroy();
    };
    BodyThread thread([&](BodyThread& self) {
        outer.createFromResource(&self, nullptr, kTestDialog);
        created = true;
        outerResult = outer.runModal();
        outer.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(outer); }));
    QTest::mouseClick(static_cast<QPushButton*>(widgetOf(outer, 13)), Qt::LeftButton);
    // The inner dialog is built by the window thread in answer to the click, so its widgets may be
    // used only after this wait.
    ASSERT_TRUE(spinUntil([&] { return visible(inner); }));
    EXPECT_FALSE(outer.widget()->isEnabled());
    EXPECT_TRUE(inner.widget()->isEnabled());
    QTest::keyClick(widgetOf(inner, 10), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return innerResult.load() != -1; }));
    EXPECT_EQ(innerResult.load(), 2);
    EXPECT_EQ(outerResult.load(), -1);   // the outer run goes on
    // This has to be waited for before the next click, because a disabled widget ignores the mouse
    // and the outer run would never end.
    EXPECT_TRUE(spinUntil([&] { return outer.widget()->isEnabled(); }));
    QTest::mouseClick(static_cast<QPushButton*>(widgetOf(outer, 1)), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return outerResult.load() != -1; }));
    EXPECT_EQ(outerResult.load(), 1);
    spinUntil([&] { return !thread.threadAlive(); });
}

// A modal run disables its parent and afterwards must put back the state it found, not simply
// enable it. Here the parent was already disabled before the run, so it must still be disabled
// after it.
TEST_F(Framework, AParentThatWasDisabledStaysDisabled) {
    RecordingDialog parent, child;
    parent.createFromResource(nullptr, nullptr, kTestDialog);   // on the GUI thread
    parent.show();
    parent.enable(false);
    std::atomic<int> result{-1};
    // Armed before the run because runModal() holds the main thread until the dialog ends; the
    // timer fires from the nested loop and sends the Esc that ends it.
    QTimer::singleShot(50, [&] { QTest::keyClick(widgetOf(child, 10), Qt::Key_Escape); });
    child.createFromResource(nullptr, &parent, kTestDialog);
    result = child.runModal();   // nests Qt's loop on the main thread
    EXPECT_EQ(result.load(), 2);
    EXPECT_FALSE(parent.widget()->isEnabled());
    child.destroy();
    parent.destroy();
}

// The thread here is a plain std::thread and no BodyThread is passed, yet messages must be served
// and the result returned as in a window thread.
TEST_F(Framework, ModalRunOnAThreadWithoutAWindow) {
    RecordingDialog dialog;
    std::atomic<int> result{-1};
    std::atomic<bool> created{false}, done{false};
    std::thread listener([&] {
        dialog.createFromResource(nullptr, nullptr, kTestDialog);   // the thread's own private loop
        created = true;
        result = dialog.runModal();
        dialog.destroy();
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); }));
    QTest::mouseClick(static_cast<QPushButton*>(widgetOf(dialog, 1)), Qt::LeftButton);
    // The main thread keeps serving events until destroy() is over. Joining earlier would block it
    // while the other thread may be waiting for it to carry out a hand-over.
    EXPECT_TRUE(spinUntil([&] { return done.load(); }));
    listener.join();
    EXPECT_EQ(result.load(), 1);
}

// The quit message arrives while the modal loop is the one reading the queue. That loop must end
// with 0 and pass the quit on, so that the thread's own pump() still sees it and returns its code.
TEST_F(Framework, AThreadQuitDuringAModalRunEndsItAndReachesTheThreadsPump) {
    RecordingDialog dialog;
    std::atomic<int> result{-1}, pumpResult{-1};
    std::atomic<bool> created{false};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, kTestDialog);
        created = true;
        result = dialog.runModal();
        pumpResult = self.pump();
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); }));
    // The 5 is the quit code: runModal() returns 0, then pump() returns 5.
    thread.post(WM_QUIT, 5, 0);
    ASSERT_TRUE(spinUntil([&] { return pumpResult.load() != -1; }));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(pumpResult.load(), 5);
    spinUntil([&] { return !thread.threadAlive(); });
}

TEST_F(Framework, TwoOkCommandsBeforeTheRunEndsLeaveNoQuitBehind) {
    // A quick double click or a repeated Enter queues IDOK twice: the run
    // ends once and the thread's own loop goes on.
    RecordingDialog dialog;
    // Holds the window thread for 100 ms inside command 13, long enough for both OK commands to be
    // waiting in the queue before the first is handled.
    dialog.onOther = [](RecordingDialog&) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    std::atomic<int> result{-1}, pumpResult{-1};
    std::atomic<bool> created{false};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, kTestDialog);
        created = true;
        result = dialog.runModal();
        pumpResult = self.pump();
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); }));
    dialog.post(WM_COMMAND, makeCommandParam(13, BN_CLICKED), 0);   // keeps the thread busy
    dialog.post(WM_COMMAND, makeCommandParam(IDOK, BN_CLICKED), 0);
    dialog.post(WM_COMMAND, makeCommandParam(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(spinUntil([&] { return result.load() != -1; }));
    EXPECT_EQ(result.load(), 1);
    // Gives a leftover quit time to reach pump(), so that the check below means more than that the
    // thread was slow.
    spinFor(100);
    EXPECT_EQ(pumpResult.load(), -1);   // no stray WM_QUIT ended the thread's loop
    // Now a real quit is sent, which shows that the pump was still alive and reading its queue.
    thread.post(WM_QUIT, 5, 0);
    ASSERT_TRUE(spinUntil([&] { return pumpResult.load() != -1; }));
    EXPECT_EQ(pumpResult.load(), 5);
    spinUntil([&] { return !thread.threadAlive(); });
}

namespace {
// A handler that sends back into the same dialog.
class SendingDialog : public Dialog {
public:
    // Starts at a value that neither inner call is expected to return, so an inner send that never
    // ran is noticed.
    intptr_t innerResult = -5;
    // Returning 0 from here counts as handled and makes send() return 1, defaultProc() makes it
    // return 0, and setResult() replaces the value with its own. Messages 10 and 12 send a second
    // message before giving their answer, so two results are pending at once.
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_USER + 10) {            // handled, and asks the inner question
            innerResult = send(WM_USER + 11, 0, 0);
            return 0;
        }
        if (message == WM_USER + 11) return defaultProc();   // not handled: 0
        if (message == WM_USER + 12) {            // not handled, its inner message is
            innerResult = send(WM_USER + 13, 0, 0);
            return defaultProc();
        }
        if (message == WM_USER + 13) {
            setResult(42);
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};
}  // namespace

// The two cases are mirror images. With message 10 the inner call is unhandled and gives 0 while
// the outer gives 1; with message 12 the inner call gives 42 while the outer is unhandled and
// gives 0. A single shared result would let the inner answer spill into the outer one.
TEST_F(Framework, ResultStackKeepsEachNestedCallsOwnSlot) {
    SendingDialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kTestDialog), 0);
    EXPECT_EQ(d.send(WM_USER + 10, 0, 0), 1);
    EXPECT_EQ(d.innerResult, 0);
    EXPECT_EQ(d.send(WM_USER + 12, 0, 0), 0);
    EXPECT_EQ(d.innerResult, 42);
    d.destroy();
}

// A key may carry several commands, and pressing it posts them in the order they were added. A
// second Control attached to the same list box must add nothing to that.
TEST_F(Framework, KeyMapPostsEveryCommandOfAKeyInOrder) {
    RecordingDialog dialog;
    Control list, second;
    std::atomic<bool> created{false};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, kTestDialog);
        list.attach(&dialog, 11);
        second.attach(&dialog, 11);   // shares the control, takes no messages
        list.addKeyCommand(VK_DELETE, 500);
        list.addKeyCommand(VK_INSERT, 502);
        // Adds to the Delete key and does not replace command 500. Delete therefore posts 500 and
        // then 501, although the Insert command was registered between them.
        list.addKeyCommand(VK_DELETE, 501);
        // Command 600 must not show up, because this Control is not the one bound to the widget.
        second.addKeyCommand(VK_DELETE, 600);
        dialog.show();
        created = true;
        self.pump();
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(dialog); }));
    EXPECT_TRUE(list.isBound());
    EXPECT_FALSE(second.isBound());
    QWidget* w = widgetOf(dialog, 11);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_Insert);
    const std::vector<std::string> expected = {"command 500", "command 501", "command 502"};
    EXPECT_TRUE(spinUntil([&] { return dialog.entries().size() >= 3; }));
    // Leaves time for an unwanted fourth command to arrive before the exact comparison.
    spinFor(50);
    EXPECT_EQ(dialog.entries(), expected);
    thread.stopAndWait(2000);
    EXPECT_FALSE(list.isBound());   // unbound with its dialog
}

TEST(AnchorLayout, Arithmetic) {
    // dW and dH are the changes in the dialog's size. The four percents say how much of them goes
    // to width, height, x and y, in that order, and the expected placement is x, y, width, height.
    // Shares are cut towards zero: 33 percent of 7 is 2.31, so the height grows from 50 to 52.
    struct Case { int dW, dH; AnchorPercents p; Placement expected; };
    // A control recorded at (10, 20) - (110, 70): 100 x 50.
    const Case cases[] = {
        {40, 30, {0, 0, 0, 0}, {10, 20, 100, 50}},
        {40, 30, {100, 0, 0, 0}, {10, 20, 140, 50}},
        {40, 30, {0, 0, 100, 0}, {50, 20, 100, 50}},
        {40, 30, {0, 0, 0, 100}, {10, 50, 100, 50}},
        {40, 30, {100, 100, 0, 0}, {10, 20, 140, 80}},
        {40, 30, {0, 0, 100, 100}, {50, 50, 100, 50}},
        {-15, -15, {50, 50, 50, 50}, {3, 13, 93, 43}},   // -15 * 50 / 100 is -7
        {-3, 7, {33, 33, 0, 0}, {10, 20, 100, 52}},     // -0.99 truncates to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchoredPlacement(10, 20, 110, 70, c.dW, c.dH, c.p), c.expected) << c.dW << " " << c.dH;
}

TEST_F(Framework, AnchoredControlsFollowAResizeOfTheDialog) {
    Dialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kResizable), 0);
    QWidget* edit = d.controlWidget(20);
    QWidget* button = d.controlWidget(21);
    // Taken before the dialog is shown and resized, as the base for the differences checked below.
    const QRect editBefore = edit->geometry(), buttonBefore = button->geometry();
    // The edit control takes the whole change in its size and stays in place; the button keeps its
    // size, moves by half the change in width and by the whole change in height.
    ASSERT_TRUE(d.anchor(20, 100, 100, 0, 0));
    ASSERT_TRUE(d.anchor(21, 0, 0, 50, 100));
    d.show();
    // One direction grows and the other shrinks. With 40 and -15 the button moves 20 to the right
    // and 15 up.
    d.widget()->resize(d.widget()->width() + 40, d.widget()->height() - 15);
    ASSERT_TRUE(spinUntil([&] { return edit->width() == editBefore.width() + 40; }));
    EXPECT_EQ(edit->height(), editBefore.height() - 15);
    EXPECT_EQ(button->x(), buttonBefore.x() + 20);
    EXPECT_EQ(button->y(), buttonBefore.y() - 15);
    EXPECT_EQ(button->size(), buttonBefore.size());
    d.destroy();
}

TEST_F(Framework, GuiThreadPollingAStopServesTheThreadsHandOvers) {
    // The window thread notices the stop request and only then hands
    // operations over (as a window does when it closes); the main thread is
    // inside stopAndWait all that time. A plain sleep in the poll would
    // leave the window thread blocked inside the hand-over until the limit
    // ran out.
    Dialog dialog;
    std::atomic<bool> created{false};
    std::atomic<int> handOvers{0};
    BodyThread thread([&](BodyThread& self) {
        dialog.createFromResource(&self, nullptr, kTestDialog);
        dialog.show();
        created = true;
        while (!self.isStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Every setItemText() needs the GUI thread, which at this moment is inside stopAndWait(),
        // so the loop gets on only if that wait serves hand-overs.
        for (int i = 0; i < 50; ++i) {
            dialog.setItemText(10, String::fromInt(i));
            ++handOvers;
        }
        dialog.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load(); }));
    auto started = std::chrono::steady_clock::now();
    thread.stopAndWait(3000);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_FALSE(thread.isRunning());
    // All fifty must have gone through: the stop may not cut the thread off half way.
    EXPECT_EQ(handOvers.load(), 50);
    // Half of the 3000 ms limit, which tells a stop that went smoothly from one that ended only
    // because the limit ran out.
    EXPECT_LT(elapsed.count(), 1500);
}

TEST_F(Framework, HandOversFailFastAfterShutdown) {
    // Only the failure path: the layer comes back up for the other tests.
    gui::shutdownGui();
    std::atomic<int> ran{0};
    // The join can follow at once because after the shutdown invoke() returns false without
    // waiting for the main thread.
    std::thread([&] { EXPECT_FALSE(gui::invoke([&] { ++ran; })); }).join();
    EXPECT_EQ(ran.load(), 0);
    gui::initializeGui();
    std::atomic<bool> ok{false};
    std::thread again([&] { ok = gui::invoke([&] { ++ran; }); });
    // Here the call is really handed over, so the main thread has to serve it before it may join.
    EXPECT_TRUE(spinUntil([&] { return ok.load(); }));
    again.join();
    // One and not two: the call refused earlier was dropped, not kept for the restarted layer.
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(Framework, MainLoopRunsOnQtAndEndsWithTheQuitCode) {
    GuiLoop& loop = guiTestLoop();
    RecordingDialog d;
    ASSERT_EQ(d.createFromResource(&loop, nullptr, kTestDialog), 0);
    // The main thread is about to be held by exec(), so the messages come from another thread.
    // They are queued in a fixed order, with the quit between the two user messages.
    std::thread poster([&] {
        d.post(WM_USER + 1, 1, 0);
        loop.post(WM_QUIT, 9, 0);
        d.post(WM_USER + 2, 2, 0);
    });
    EXPECT_EQ(loop.exec(), 9);
    // exec() may return before the last post has been made. Joining first makes sure that message
    // is queued when handlePending() runs.
    poster.join();
    EXPECT_EQ(d.entries(), std::vector<std::string>{"user 1:1"});
    loop.handlePending();   // what came after the quit is still there
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"user 1:1", "user 2:2"}));
    d.destroy();
}

TEST_F(Framework, TabFollowsTheResourceOrder) {
    RecordingDialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, 9003), 0);
    d.show();
    d.activate();
    QWidget* edit = d.controlWidget(10);
    edit->setFocus();
    // The keys below go to whichever widget has the focus, so the starting point must be settled
    // first.
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == edit; }));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The kestoId property gives the control's id from the resource, so the order can be
        // compared as plain numbers.
        order.push_back(QApplication::focusWidget()->property("kestoId").toInt());
    }
    EXPECT_EQ(order, (std::vector<int>{11, 12, 1}));   // the label takes no focus
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->property("kestoId").toInt(), 12);
    // The label's mnemonic takes the focus to the control after it.
    auto* label = static_cast<QLabel*>(d.controlWidget(14));
    // The label stands just before list box 11 in the resource, so that control becomes its buddy,
    // and Alt+N from "&Nome:" leads there.
    EXPECT_EQ(label->buddy(), d.controlWidget(11));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == d.controlWidget(11); }, 2000));
    // The text read back still has its ampersand, although Qt uses it to mark the mnemonic.
    EXPECT_EQ(d.itemText(14), "&Nome:");
    d.destroy();
}

// The same command can come from the menu or from a key, and both ways must post it to the dialog
// as an ordinary command.
TEST_F(Framework, MenuBarAndAcceleratorsPostCommands) {
    GuiLoop& loop = guiTestLoop();
    RecordingDialog d;
    ASSERT_EQ(d.createFromResource(&loop, nullptr, 9003), 0);
    ASSERT_TRUE(d.loadAccelerators(9511));
    // An id without an accelerator table is refused with false; the table loaded before it must
    // still work, as the keys below show.
    EXPECT_FALSE(d.loadAccelerators(424242));
    d.show();
    d.activate();
    // The result is ignored on purpose: the test goes on after a second even where the desktop
    // does not activate the window.
    spinUntil([&] { return d.widget()->isActiveWindow(); }, 1000);
    Menu bar;
    ASSERT_TRUE(bar.fromWindow(d));
    EXPECT_EQ(bar.submenuCount(), 1);
    auto* menuBar = d.widget()->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    QAction* open = menuBar->actions().front()->menu()->actions().front();
    open->trigger();
    // No menu item has command 40012, so this entry can come only from the accelerator table. The
    // key is sent to the edit control, so the table must also work from inside a child.
    QTest::keyClick(d.controlWidget(10), Qt::Key_F5);
    QTest::keyClick(d.controlWidget(10), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return d.entries().size() >= 3; }));
    EXPECT_EQ(d.entries(), (std::vector<std::string>{"command 40011", "command 40012", "command 40011"}));
    d.destroy();
}

TEST_F(Framework, PlacementRoundTrip) {
    Dialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kResizable), 0);
    WindowPlacement p;
    p.showCmd = SW_SHOWNORMAL;
    // Written as left and top plus a size, so the width and height expected back are 420 and 260.
    p.rcNormalPosition = WindowRect{40, 30, 40 + 420, 30 + 260};
    ASSERT_TRUE(d.setPlacement(p));
    EXPECT_TRUE(d.isVisible());
    WindowPlacement back;
    ASSERT_TRUE(d.getPlacement(back));
    EXPECT_EQ(back.length, 44u);
    EXPECT_EQ(back.showCmd, static_cast<uint32_t>(SW_SHOWNORMAL));
    EXPECT_EQ(back.rcNormalPosition.left, 40);
    EXPECT_EQ(back.rcNormalPosition.top, 30);
    EXPECT_EQ(back.rcNormalPosition.right - back.rcNormalPosition.left, 420);
    EXPECT_EQ(back.rcNormalPosition.bottom - back.rcNormalPosition.top, 260);
    // The same rectangle with SW_HIDE: applying a placement can also hide a window that was
    // showing.
    p.showCmd = SW_HIDE;
    d.setPlacement(p);
    EXPECT_FALSE(d.isVisible());
    WindowPlacement empty;
    EXPECT_FALSE(d.setPlacement(empty));   // no rectangle: the resource's placement stays
    d.destroy();
}

TEST_F(Framework, EditSelectionAndNumbers) {
    Dialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kTestDialog), 0);
    Control edit;
    ASSERT_EQ(edit.attach(&d, 10), 0);
    edit.setText("Re: ciao a tutti");
    // QLineEdit takes a start and a length here, so this selects the four characters from position
    // 4, which are "ciao".
    static_cast<QLineEdit*>(d.controlWidget(10))->setSelection(4, 4);
    EXPECT_EQ(edit.selectedText(), "ciao");
    EXPECT_EQ(edit.selectionStart(), 4);
    edit.setIntValue(-42);
    EXPECT_EQ(edit.text(), "-42");
    EXPECT_EQ(edit.intValue(), -42);
    edit.setText("12 messaggi");
    // The number is read from the leading digits and stops at the space, so "12 messaggi" gives
    // 12.
    EXPECT_EQ(d.itemInt(10), 12);
    edit.setText("");
    EXPECT_EQ(edit.selectedText(), "");
    d.destroy();
    EXPECT_EQ(edit.text(), "");   // unbound with its dialog: no widget any more
}

namespace {
class TickingDialog : public Dialog {
public:
    // Atomic because onTimer() counts on the window thread while the test reads from the main
    // thread.
    std::atomic<int> ticks{0};
    void onTimer(uintptr_t) override { ++ticks; }
};
}  // namespace

TEST_F(Framework, TimerTicksDoNotPileUpAndAKilledTimersTickIsDropped) {
    TickingDialog d;
    // While busy is true the window thread does not look at its queue, so the ticks of the 5 ms
    // timer fall due with nobody to take them.
    std::atomic<bool> created{false}, busy{true};
    std::atomic<int> afterKill{-1};
    BodyThread thread([&](BodyThread& self) {
        d.createFromResource(&self, nullptr, kTestDialog);
        d.setTimer(3, 5);
        created = true;
        // The thread is busy for a while: the ticks must not queue up.
        while (busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Handles what is waiting now. However many periods have passed, that must be a single
        // tick.
        self.pumpPending();
        const int once = d.ticks;
        d.killTimer(3);
        afterKill = once;
        // Goes on pumping after the kill, so that a late tick would be counted and noticed by the
        // last check.
        self.pump();
        d.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load(); }));
    spinFor(80);   // about 16 periods
    busy = false;
    ASSERT_TRUE(spinUntil([&] { return afterKill.load() != -1; }));
    EXPECT_EQ(afterKill.load(), 1);
    spinFor(40);
    EXPECT_EQ(d.ticks.load(), 1);   // nothing after the kill
    thread.stopAndWait(2000);
}

// Unlike the test above, the tick here is still waiting when the timer is killed. The first kill
// must discard it, and the second, for a timer that no longer exists, must not bring it back.
TEST_F(Framework, AWaitingTickStaysDroppedWhenTheTimerIsKilledTwice) {
    TickingDialog d;
    std::atomic<int> afterKills{-1};
    BodyThread thread([&](BodyThread& self) {
        d.createFromResource(&self, nullptr, kTestDialog);
        d.setTimer(5, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));   // a tick is waiting
        d.killTimer(5);
        d.killTimer(5);
        // Would deliver the waiting tick if it had survived, so a count of 0 shows that it was
        // dropped.
        self.pumpPending();
        afterKills = d.ticks.load();
        d.destroy();
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return afterKills.load() != -1; }));
    EXPECT_EQ(afterKills.load(), 0);
    spinUntil([&] { return !thread.threadAlive(); });
}

// Positions and lengths count a line break as two characters, CR and LF, whereas QPlainTextEdit
// counts it as one. The Control has to convert between the two in both directions.
TEST_F(Framework, MultiLineEditCountsLineBreaksAsCrLf) {
    Dialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kResizable), 0);
    Control text;
    ASSERT_EQ(text.attach(&d, 20), 0);
    text.setText("ab\r\ncd");
    EXPECT_EQ(text.text(), "ab\r\ncd");
    EXPECT_EQ(text.textLength(), 6);
    // In "ab\r\ncd" the break takes positions 2 and 3, so "cd" runs from 4 to 6. Unlike
    // QLineEdit's own call, this one takes a start and an end.
    text.setSelection(4, 6);
    EXPECT_EQ(text.selectedText(), "cd");
    EXPECT_EQ(text.selectionStart(), 4);
    EXPECT_EQ(text.selectionEnd(), 6);
    text.replaceSelection("x\r\ny");
    EXPECT_EQ(text.text(), "ab\r\nx\r\ny");
    text.appendText("\r\nRegistro: fine");
    EXPECT_EQ(text.text(), "ab\r\nx\r\ny\r\nRegistro: fine");
    // An end of -1 stands for the end of the text, so this selects everything.
    text.setSelection(0, -1);
    EXPECT_EQ(text.selectedText(), "ab\r\nx\r\ny\r\nRegistro: fine");
    d.destroy();
}

TEST_F(Framework, AppendingToALogKeepsTheReadersCaretUnlessItWasAtTheEnd) {
    Dialog d;
    ASSERT_EQ(d.createFromResource(nullptr, nullptr, kResizable), 0);
    d.show();
    Control log;
    ASSERT_EQ(log.attach(&d, 20), 0);
    auto* edit = qobject_cast<QPlainTextEdit*>(log.widget());
    ASSERT_NE(edit, nullptr);
    edit->setReadOnly(true);
    std::string lines;
    // Sixty lines are more than the control can show, so the view can be scrolled; the check on
    // the scroll bar's maximum confirms it.
    for (int i = 0; i < 60; ++i) lines += "riga " + std::to_string(i) + "\r\n";
    log.setText(lines);
    QScrollBar* bar = edit->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // A selection near the top, scrolled there: both stay.
    log.setSelection(0, 6);
    // Set after the selection, because moving the caret may itself scroll the view.
    bar->setValue(3);
    log.appendText("nuova\r\n");
    EXPECT_EQ(log.selectionStart(), 0);
    EXPECT_EQ(log.selectionEnd(), 6);
    EXPECT_EQ(bar->value(), 3);
    // A selection that reaches the end is not stretched over the new line.
    const int end = log.textLength();
    // The last line is "nuova" and its break, 5 + 2 = 7 characters, so the selection covers
    // exactly that line and ends at the end of the text.
    log.setSelection(end - 7, end);
    log.appendText("altra\r\n");
    EXPECT_EQ(log.selectionStart(), end - 7);
    EXPECT_EQ(log.selectionEnd(), end);
    // The caret at the end follows the log, and the view with it.
    log.setSelection(log.textLength(), log.textLength());
    // Scrolls away from the caret first, so that the append has to bring the view back down by
    // itself.
    bar->setValue(0);
    log.appendText("ultima");
    EXPECT_EQ(log.selectionStart(), log.textLength());
    EXPECT_EQ(log.selectionEnd(), log.textLength());
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
    d.destroy();
}

TEST_F(Framework, MissingResourceAndClosingAModelessDialog) {
    Dialog missing;
    // An unknown dialog id gives 1 where success gives 0, and no window is registered.
    EXPECT_EQ(missing.createFromResource(nullptr, nullptr, 4242), 1);
    EXPECT_EQ(missing.handle(), 0u);

    RecordingDialog d;
    std::atomic<bool> created{false}, closed{false};
    BodyThread thread([&](BodyThread& self) {
        d.createFromResource(&self, nullptr, kTestDialog);
        d.show();
        created = true;
        // Polls the handle and does not call pump(), so the thread ends by itself once closing the
        // dialog has set the handle to 0.
        while (d.handle() != 0) {
            self.pumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        closed = true;
    });
    thread.start();
    ASSERT_TRUE(spinUntil([&] { return created.load() && visible(d); }));
    // Kept from before the close, since afterwards the dialog only reports 0.
    const WindowHandle old = d.handle();
    d.widget()->close();   // the close box of a modeless dialog destroys it
    ASSERT_TRUE(spinUntil([&] { return closed.load(); }));
    EXPECT_FALSE(d.post(WM_USER + 1, 0, 0));
    EXPECT_FALSE(WindowRegistry::post(old, WM_USER + 1, 0, 0));   // its handle is never reused
    Dialog next;
    ASSERT_EQ(next.createFromResource(nullptr, nullptr, kTestDialog), 0);
    // Handles only grow, so an old one cannot reach a dialog created later.
    EXPECT_GT(next.handle(), old);
    next.destroy();
    // The thread's body still refers to the dialog and the flags, so it must be finished before
    // they are destroyed.
    spinUntil([&] { return !thread.threadAlive(); });
}
