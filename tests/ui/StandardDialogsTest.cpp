// The four standard dialogs on real widgets, run on window threads.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <gtest/gtest.h>
#include "ui/ConfirmDialog.h"
#include "ui/MessageDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/RequestDialog.h"
#include "GuiTestSupport.h"

namespace {

// The tests share one pattern: a Background thread creates, runs and destroys the dialog, while
// the test's own thread, which owns the widgets, finds the window by its title, presses its
// buttons and then waits for the thread with waitDone(). Plain variables written by the dialog's
// thread are read only after that wait; values needed earlier are atomic.
class StandardDialogs : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }
};

// Finds a control by the resource id kept in its "kestoId" property. A widget with that id but
// another type is passed over and the search goes on. A widget without the property reads as 0, so
// don't look for id 0. Returns null when nothing fits, and most callers use the result unchecked.
template <class T>
T* child(QWidget* window, int id) {
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("kestoId").toInt() == id)
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

// Counts the countdown's ticks and the bar's value at each.
class CountingMessageDialog : public MessageDialog {
public:
    std::vector<int> bar;
    int ticks = 0;
    // Runs on the dialog's thread, so the bar is read through gui::invoke, which has to finish
    // before value is used. The base class goes first, so that the value recorded is the one this
    // tick has set.
    void onTimer(uintptr_t id) override {
        ++ticks;
        MessageDialog::onTimer(id);
        int value = -1;
        gui::invoke([&] { value = qobject_cast<QProgressBar*>(controlWidget(1002))->value(); });
        bar.push_back(value);
    }
};

}  // namespace

// With a countdown of 10 each tick adds a tenth: ten ticks take the bar from 10 to 100, and the
// eleventh, with the bar still at 100, ends the dialog with the default answer, 2.
TEST_F(StandardDialogs, MessageDialogCountdownEndsAtTheEleventhTick) {
    CountingMessageDialog d;
    std::atomic<int> result{-1};
    Background run([&] {
        ASSERT_EQ(d.create(nullptr, nullptr, "C'e' posta su Casa. Vuoi vederla adesso?", 10, 2), 0);
        // Shortens the ticks, so that the eleven take about 11 * 20 = 220 ms.
        d.setTickPeriod(20);
        result = d.run();
        d.destroy();
    });
    QWidget* w = waitForWindow("Messaggio");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QPushButton>(w, 1)->text(), "OK");
    EXPECT_EQ(child<QPushButton>(w, 2)->text(), "Annulla");
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 2);
    EXPECT_EQ(d.ticks, 11);
    EXPECT_EQ(d.bar, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
}

// A countdown of -1 means none: the dialog stays open until a button is pressed.
TEST_F(StandardDialogs, MessageDialogWithoutCountdownWaitsForTheUser) {
    CountingMessageDialog d;
    std::atomic<int> result{-1};
    Background run([&] {
        d.create(nullptr, nullptr, "Testo", -1, 2);
        d.setTickPeriod(10);
        result = d.run();
        d.destroy();
    });
    QWidget* w = waitForWindow("Messaggio");
    ASSERT_NE(w, nullptr);
    // Long enough for about 15 ticks of 10 ms, had a timer been running.
    spinFor(150);
    // -1 is the test's own mark for "not ended yet"; run() hasn't returned, so nothing has
    // replaced it.
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(d.ticks, 0);
    EXPECT_EQ(child<QProgressBar>(w, 1002)->value(), 0);
    QTest::mouseClick(child<QPushButton>(w, 1), Qt::LeftButton);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 1);
}

TEST_F(StandardDialogs, ConfirmDialogWithAndWithoutItsCheckBox) {
    struct Case { const char* checkText; bool tick; Qt::Key key; int expected; bool checked; };
    const Case cases[] = {
        {"&Usa il carattere standard", true, Qt::Key_Return, 1, true},
        {"&Usa il carattere standard", false, Qt::Key_Return, 1, false},
        {"", true, Qt::Key_Escape, 2, false},   // ticked but hidden: not checked
    };
    for (const Case& c : cases) {
        ConfirmDialog d;
        std::atomic<int> result{-1};
        std::atomic<int> checked{-1};
        Background run([&] {
            d.create(nullptr, nullptr, "Cambiare l'attuale font selezionato?", ConfirmDialog::Question);
            // An empty text hides the box even when it is ticked.
            d.setCheckBox(!c.checkText[0], c.checkText);
            result = d.runModal();
            // Asked after the dialog has closed but before destroy(), while its state can still be
            // read.
            checked = d.isChecked() ? 1 : 0;
            d.destroy();
        });
        QWidget* w = waitForWindow("Conferma");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(child<QPushButton>(w, 1)->text(), QString::fromUtf8("&Sì"));
        EXPECT_EQ(child<QPushButton>(w, 2)->text(), "&No");
        EXPECT_FALSE(child<QLabel>(w, 1008)->pixmap().isNull());
        auto* box = child<QCheckBox>(w, 1006);
        EXPECT_EQ(box->isVisible(), c.checkText[0] != 0);
        // In the third case the box is hidden, so it can't be clicked; its tick comes from
        // setCheckBox, and isChecked() still has to say no.
        if (c.tick && box->isVisible()) {
            // Clicks near the left edge, on the box itself: the control is much wider than its
            // text, and a click in its middle could miss the part that reacts.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            EXPECT_TRUE(spinUntil([&] { return box->isChecked(); }));
        }
        // The key goes to the first button in each case: Return presses it and gives 1, while
        // Escape cancels the dialog and gives 2.
        QTest::keyClick(child<QPushButton>(w, 1), c.key);
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(result.load(), c.expected) << c.checkText;
        EXPECT_EQ(checked.load(), c.checked ? 1 : 0) << c.checkText;
    }
}

TEST_F(StandardDialogs, LabelsShowTheirTextAsItStands) {
    // Texts from messages and servers reach labels: one that begins like
    // markup is shown as it stands, not rendered.
    ConfirmDialog d;
    std::atomic<int> result{-1};
    const char* message = "<b>Saldi</b> di fine anno: eliminare il messaggio?";
    Background run([&] {
        d.create(nullptr, nullptr, message, ConfirmDialog::Question);
        result = d.runModal();
        d.destroy();
    });
    QWidget* w = waitForWindow("Conferma");
    ASSERT_NE(w, nullptr);
    auto* label = child<QLabel>(w, 1007);
    // Makes sure the sample really looks like markup to Qt. With a text that doesn't, a label left
    // on its default automatic format would show the same, and the test would prove nothing.
    ASSERT_TRUE(Qt::mightBeRichText(label->text()));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QTest::keyClick(child<QPushButton>(w, 1), Qt::Key_Escape);
    ASSERT_TRUE(run.waitDone());
}

TEST_F(StandardDialogs, RequestDialogSelectsItsInitialTextSoTypingReplacesIt) {
    RequestDialog d;
    std::atomic<int> result{-1};
    String entered;
    Background run([&] {
        d.create(nullptr, nullptr, "Numero ultimi messaggi da leggere");
        d.setText("100");
        result = d.runModal();
        entered = d.getText();
        d.destroy();
    });
    QWidget* w = waitForWindow("Richiesta");
    ASSERT_NE(w, nullptr);
    auto* edit = child<QLineEdit>(w, 1004);
    // Typing has to wait for the selection: with "100" selected the 7 replaces it, and without, it
    // would be added to the text, giving "1007" with the cursor at the end.
    ASSERT_TRUE(spinUntil([&] { return edit->selectedText() == "100"; }));
    EXPECT_EQ(child<QLabel>(w, 1005)->text(), "Numero ultimi messaggi da leggere");
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "7");
    // Return in the edit field accepts the dialog, as its first button would.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(entered, "7");
}

namespace {
// A worker that reports progress and then either completes or ignores stop
// requests until the test lets it go.
class Worker : public Thread {
public:
    // Has to be set before the dialog's run() starts the worker, since run() below uses it at
    // once.
    ProgressDialog* dialog = nullptr;
    bool ignoreStops = false;
    std::atomic<bool> release{false};
protected:
    void run() override {
        dialog->reset();
        dialog->setText("Scaricamento dei messaggi");
        dialog->setProgress(30);
        if (!ignoreStops) {
            dialog->setProgress(100);
            dialog->complete(true);
            return;
        }
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};
}  // namespace

// Three presses of the same button, each going one step further: the first asks the worker to
// stop, the second terminates it, the third closes the dialog. The worker never looks at the stop
// request, so each step is needed.
TEST_F(StandardDialogs, ProgressDialogCancelEscalatesAgainstAWorkerThatIgnoresStops) {
    ProgressDialog d;
    Worker worker;
    worker.dialog = &d;
    worker.ignoreStops = true;
    std::atomic<int> result{-1};
    Background run([&] {
        d.create(nullptr, nullptr, &worker);
        result = d.run();
        d.destroy();
    });
    QWidget* w = waitForWindow("Operazione in corso");
    ASSERT_NE(w, nullptr);
    auto* label = child<QLabel>(w, 1001);
    auto* button = child<QPushButton>(w, 2);
    // The progress comes from the worker's thread, so the test waits for it; the text was set
    // before it and must be there by then.
    ASSERT_TRUE(spinUntil([&] { return child<QProgressBar>(w, 1002)->value() == 30; }));
    EXPECT_EQ(label->text(), "Scaricamento dei messaggi");
    EXPECT_EQ(button->text(), "&Annulla");

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d.cancelState() == ProgressDialog::StopRequested; }));
    // The state changes before the texts do, so the button's new text is waited for too before the
    // label is read.
    spinUntil([&] { return button->text() == "&Interrompi"; });
    EXPECT_EQ(label->text(), "Annullamento in corso...");
    EXPECT_TRUE(spinUntil([&] { return worker.isStopRequested(); }));   // asked after the texts

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d.cancelState() == ProgressDialog::Terminated; }));
    spinUntil([&] { return button->text() == "&Termina"; });
    EXPECT_EQ(label->text(), "Interruzione in corso...");
    // The dialog's thread sets the texts first and terminates the worker after.
    EXPECT_TRUE(spinUntil([&] { return worker.exitCode() == -1; }));
    // Terminated counts as no longer running, even though the thread is still in its loop until
    // release is set; threadAlive() tells the two apart.
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(result.load(), -1);   // still open

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(run.waitDone());
    // The result is 0 after a cancel as well; what happened is told by cancelState().
    EXPECT_EQ(result.load(), 0);
    worker.release = true;
    // The worker and the dialog are local to the test, so the thread has to be gone before they
    // are destroyed.
    gui::waitUntil([&] { return !worker.threadAlive(); }, 5000);
}

// Doesn't look for the window, which may close before it could be found. The state stays Running
// because nobody pressed cancel.
TEST_F(StandardDialogs, ProgressDialogClosesWhenTheWorkerCompletes) {
    ProgressDialog d;
    Worker worker;
    worker.dialog = &d;
    std::atomic<int> result{-1};
    Background run([&] {
        d.create(nullptr, nullptr, &worker);
        result = d.run();
        d.destroy();
    });
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(d.cancelState(), ProgressDialog::Running);
    gui::waitUntil([&] { return !worker.threadAlive(); }, 5000);
}

// complete(false) leaves the dialog open, so that the error can be read: the text stays, the bar
// is hidden and the button becomes "&Chiudi".
TEST_F(StandardDialogs, ProgressDialogThatFailsWaitsForChiudi) {
    class FailingWorker : public Thread {
    public:
        ProgressDialog* dialog = nullptr;
    protected:
        void run() override {
            dialog->reset();
            dialog->setText("Server: -ERR mailbox locked");
            dialog->complete(false);
        }
    };
    ProgressDialog d;
    FailingWorker worker;
    worker.dialog = &d;
    std::atomic<int> result{-1};
    Background run([&] {
        d.create(nullptr, nullptr, &worker);
        result = d.run();
        d.destroy();
    });
    QWidget* w = waitForWindow("Operazione in corso");
    ASSERT_NE(w, nullptr);
    auto* button = child<QPushButton>(w, 2);
    ASSERT_TRUE(spinUntil([&] { return button->text() == "&Chiudi"; }));
    EXPECT_FALSE(child<QProgressBar>(w, 1002)->isVisible());
    EXPECT_EQ(child<QLabel>(w, 1001)->text(), "Server: -ERR mailbox locked");
    EXPECT_TRUE(spinUntil([&] { return !worker.isRunning(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(result.load(), 0);
}

// "&Chiudi" shows before the worker's thread has returned: a press then
// closes the dialog; it is no cancel of an operation already over.
TEST_F(StandardDialogs, ChiudiClosesTheDialogWhileTheFailedWorkerIsStillEnding) {
    class LingeringWorker : public Thread {
    public:
        ProgressDialog* dialog = nullptr;
        // Holds the thread inside run() after the failure was reported, which makes the short
        // moment between the two last as long as the test needs.
        std::atomic<bool> release{false};
    protected:
        void run() override {
            dialog->reset();
            dialog->setText("Copia fallita");
            dialog->complete(false);
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    ProgressDialog d;
    LingeringWorker worker;
    worker.dialog = &d;
    std::atomic<int> result{-1};
    Background run([&] {
        d.create(nullptr, nullptr, &worker);
        result = d.run();
        d.destroy();
    });
    QWidget* w = waitForWindow("Operazione in corso");
    ASSERT_NE(w, nullptr);
    auto* button = child<QPushButton>(w, 2);
    ASSERT_TRUE(spinUntil([&] { return button->text() == "&Chiudi"; }));
    // Without this the press would come after the worker's end and test only what the previous
    // test does.
    ASSERT_TRUE(worker.isRunning());
    QTest::mouseClick(button, Qt::LeftButton);
    // Has to succeed before release is set, which shows that closing doesn't wait for the worker.
    EXPECT_TRUE(spinUntil([&] { return result.load() == 0; }, 3000));
    // A press taken for a cancel would show up here as StopRequested, and as a stop request on the
    // worker.
    EXPECT_EQ(d.cancelState(), ProgressDialog::Running);
    EXPECT_FALSE(worker.isStopRequested());
    worker.release = true;
    gui::waitUntil([&] { return !worker.threadAlive(); }, 5000);
    if (result.load() != 0) QTest::mouseClick(button, Qt::LeftButton);   // still open: end it
    ASSERT_TRUE(run.waitDone());
}

TEST_F(StandardDialogs, ProgressDialogReturnsTheStartErrorWithoutShowing) {
    class Unstartable : public Thread {
    public:
        // Stands in for a thread that can't be started; 11 is an arbitrary error number to
        // recognise again.
        int32_t start() override { return 11; }
    protected:
        void run() override {}
    };
    ProgressDialog d;
    Unstartable worker;
    // Creating the dialog doesn't start the worker, so it succeeds; the error comes only from
    // run().
    ASSERT_EQ(d.create(nullptr, nullptr, &worker), 0);
    // Called directly, without a Background thread: the failed start makes run() return at once,
    // before it waits for a user. The widget exists, but was never shown.
    EXPECT_EQ(d.run(), 11);
    EXPECT_FALSE(d.widget()->isVisible());
    d.destroy();
}
