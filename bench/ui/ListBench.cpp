// A worker thread posts 10,000 header rows, one message each, to a window
// thread whose visible list view receives them one by one (queueRow, which
// buffers and inserts every ~30 ms in one hand-over). Reports rows per
// second from the first post until the last row is in the view and painted,
// and the longest pause of the GUI thread's 1 ms timer meanwhile.
//
//   ui_list_bench [rows] [--unbatched]
//   --unbatched: one hand-over per row, for comparison.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include "base/WindowThread.h"
#include "ui/Dialog.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/ListView.h"
#include "ui/ListViewWidget.h"
#include "ui/Resources.h"

namespace {

// Measures how fast rows travel through three threads. A worker posts each row as a heap object in
// a kRow message, the window thread takes it in onMessage and gives it to the list view, and the
// main thread runs the Qt loop that shows it. kEnd follows the last row, flushes what is still
// buffered and sets allIn, which the main thread polls. The dialog resource must exist before the
// window thread starts, and the worker starts only after ready is set.
constexpr uint32_t kRow = WM_USER + 1;
constexpr uint32_t kEnd = WM_USER + 2;

class HeaderWindow : public Dialog {
public:
    ListView view;
    // Set by main before the thread starts and only read afterwards, so it needs no atomic.
    bool unbatched = false;
    // Written by the window thread and polled by the main thread.
    std::atomic<bool> allIn{false};

    bool onInitDialog() override {
        view.attach(this, 100);
        const char* titles[] = {"Da", "Oggetto", "Data", "Dim.", "N."};
        const int widths[] = {25, 40, 15, 10, 10};
        for (int i = 0; i < 5; ++i) view.insertColumn(i, titles[i], widths[i], true);
        return Dialog::onInitDialog();
    }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == kRow) {
            auto* row = reinterpret_cast<std::vector<String>*>(wParam);   // ours to free
            // The row is moved out, and the delete below frees only the emptied vector. This
            // branch passes a list of one row, so every row costs its own hand-over.
            if (unbatched) view.appendRows({std::move(*row)});
            else view.queueRow(std::move(*row));
            delete row;
            return 0;
        }
        if (message == kEnd) {
            // Rows may still wait in the view's buffer, so they are pushed out before allIn
            // reports the end.
            view.flushQueuedRows();
            allIn = true;
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

// Owns the window and does everything with it on its own thread: run() creates it, handles its
// messages in pump() and destroys it.
class WindowThreadWith : public WindowThread {
public:
    HeaderWindow window;
    std::atomic<bool> ready{false};
protected:
    void run() override {
        window.createFromResource(this, nullptr, 9900);
        window.show();
        // Set only after the window exists, because main then posts to it and asks for its list
        // control.
        ready = true;
        pump();
        window.destroy();
    }
};

}  // namespace

int main(int argc, char** argv) {
    int rows = 10000;
    bool unbatched = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unbatched") == 0) unbatched = true;
        else rows = std::atoi(argv[i]);
    }
    // With neither a platform nor a display set, Qt draws offscreen. This has to be decided before
    // QApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop mainLoop;
    QString error;
    Resources::addFromText("dialog 9900 400 260\n  caption \"Posta\"\n  style resizable\n"
                           "  listview 100 \"\" 0 0 400 260\nend\n",
                           "bench", &error);

    WindowThreadWith thread;
    thread.window.unbatched = unbatched;
    thread.start();
    // The main thread keeps serving events and hand-overs while the other thread creates its
    // window, instead of blocking on the flag.
    while (!thread.ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gui::serveHandOvers();
    }
    QCoreApplication::processEvents();

    // The GUI thread's responsiveness: the longest gap between 1 ms ticks.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer timer;
    timer.setInterval(1);
    // restart() returns the time since the last tick and begins the next gap. Ticks at 0, 1, 2 and
    // 40 ms leave a longest gap of 38; the first one only starts the clock.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid()) longestGap = std::max(longestGap, tick.restart());
        else tick.start();
    });
    timer.start();

    QElapsedTimer clock;
    std::atomic<qint64> postedMs{0};
    clock.start();
    std::thread worker([&] {
        for (int i = 0; i < rows; ++i) {
            // Ownership goes with the message: onMessage deletes the row on the window thread. For
            // i = 5000 the size column is 1000 again and the number column 5001.
            auto* row = new std::vector<String>{
                String("Mittente ") + String::fromInt(i % 97).view(), String("Oggetto del messaggio numero ") + String::fromInt(i).view(),
                "22/12/2026 07:15", String::fromInt(1000 + i % 5000), String::fromInt(i + 1)};
            thread.window.post(kRow, reinterpret_cast<uintptr_t>(row), 0);
        }
        thread.window.post(kEnd, 0, 0);
        postedMs = clock.elapsed();
    });
    auto* view = static_cast<ListViewWidget*>(thread.window.controlWidget(100));
    qint64 allInMs = -1;
    // Both conditions count: allIn says the window thread has handled every message, and the
    // model's count says the rows have reached the view.
    while (!thread.window.allIn || view->listModel()->count() < rows) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (allInMs < 0 && thread.window.allIn) allInMs = clock.elapsed();
    }
    // repaint() draws at once, where update() would only schedule it, so the painting is part of
    // the measured time.
    view->repaint();
    // At least 1 ms, so the rate below never divides by zero. 10,000 rows in 250 ms give 40,000
    // rows/s.
    const qint64 elapsed = std::max<qint64>(clock.elapsed(), 1);
    worker.join();
    timer.stop();

    std::printf("worker done posting after %lld ms, window thread handled all after %lld ms\n",
                static_cast<long long>(postedMs.load()), static_cast<long long>(allInMs));
    std::printf("%s: %d rows in %lld ms = %.0f rows/s; longest GUI pause %lld ms; rows in view %d\n",
                unbatched ? "one hand-over per row" : "queued rows", rows, static_cast<long long>(elapsed),
                rows * 1000.0 / static_cast<double>(elapsed), static_cast<long long>(longestGap), view->listModel()->count());
    // The cost of one hand-over from a worker thread (an empty operation).
    {
        // The average evens out single delays: 20,000 calls in 0.5 s are 25 us each. The main
        // thread must process events meanwhile, since every call waits for it.
        const int calls = 20000;
        std::atomic<bool> finished{false};
        QElapsedTimer handOverClock;
        handOverClock.start();
        std::thread caller([&] {
            for (int i = 0; i < calls; ++i) gui::invoke([] {});
            finished = true;
        });
        while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double us = static_cast<double>(handOverClock.nsecsElapsed()) / 1000.0 / calls;
        caller.join();
        std::printf("hand-over (invoke and wait) from a worker: %.1f us each\n", us);
    }
    // The window thread has to end before the GUI is shut down, as it destroys its window on the
    // way out.
    thread.stopAndWait(2000);
    gui::waitUntil([&] { return !thread.threadAlive(); }, 5000);
    gui::shutdownGui();
    return 0;
}
