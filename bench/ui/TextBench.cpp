// Big texts in a visible multi-line edit owned by a window thread: setText,
// reading the text back, reading its length, and appending log lines to it,
// for bodies of 1 MB and 10 MB. For each operation: how long the window
// thread waits (median, min and max of several runs) and the longest pause
// of the GUI thread meanwhile (the largest gap between its 1 ms ticks): while
// the GUI thread is busy, every window of the program is frozen.
//
//   ui_text_bench [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include "base/WindowThread.h"
#include "bench/BenchSupport.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/Resources.h"

namespace {

constexpr uint32_t kRun = WM_USER + 1;

// A message window's text box, and a way to run code on its thread.
class TextWindow : public Dialog {
public:
    Control box;
    bool onInitDialog() override {
        box.attach(this, 100);
        return Dialog::onInitDialog();
    }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == kRun) {
            (*reinterpret_cast<std::function<void()>*>(wParam))();
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

class TextThread : public WindowThread {
public:
    TextWindow window;
    std::atomic<bool> ready{false};
protected:
    void run() override {
        window.createFromResource(this, nullptr, 9901);
        window.show();
        ready = true;
        pump();
        window.destroy();
    }
};

String body(size_t bytes) {
    std::string text;
    text.reserve(bytes + 100);
    int line = 0;
    while (text.size() < bytes) {
        text += "> Riga " + std::to_string(++line) + " del messaggio citato, con qualche parola in piu' per farla lunga";
        text += "\r\n";
    }
    return String(text);
}

struct Figures {
    std::vector<double> waitMs, pauseMs;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop mainLoop;
    QString error;
    Resources::addFromText("dialog 9901 400 260\n  caption \"Messaggio\"\n  style resizable\n"
                           "  edit 100 \"\" 0 0 400 260 multiline wanttab\nend\n",
                           "bench", &error);
    TextThread thread;
    thread.start();
    while (!thread.ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        gui::serveHandOvers();
    }

    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid()) longestGap = std::max(longestGap, tick.restart());
        else tick.start();
    });
    timer.start();

    // Runs the operation on the window thread; the GUI thread keeps its loop.
    auto measure = [&](const std::function<void()>& op, Figures& f) {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        std::atomic<bool> done{false};
        std::atomic<qint64> waited{0};
        std::function<void()> call = [&] {
            QElapsedTimer t;
            t.start();
            op();
            waited = t.nsecsElapsed() / 1000;
            done = true;
        };
        tick.invalidate();
        longestGap = 0;
        thread.window.post(kRun, reinterpret_cast<uintptr_t>(&call), 0);
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);   // the repaint after it
        f.waitMs.push_back(waited / 1000.0);
        f.pauseMs.push_back(static_cast<double>(longestGap));
    };
    auto report = [](const char* what, const Figures& f) {
        const bench::Spread w = bench::spreadOf(f.waitMs), p = bench::spreadOf(f.pauseMs);
        if (std::getenv("TEXT_BENCH_ALL")) for (double x : f.pauseMs) std::printf(" %.0f", x);
        std::printf("%-22s wait %8.1f ms (min %8.1f, max %8.1f)   longest GUI pause %6.0f ms (min %4.0f, max %4.0f)\n", what,
                    w.median, w.min, w.max, p.median, p.min, p.max);
    };

    Control& box = thread.window.box;
    for (size_t megabytes : {1, 10}) {
        const String text = body(megabytes << 20);
        Figures set, get, length, append;
        int gotLength = 0;
        size_t gotSize = 0;
        for (int r = 0; r < runs; ++r) {
            measure([&] { box.setText(text); }, set);
            measure([&] { gotSize = box.text().size(); }, get);
            measure([&] { gotLength = box.textLength(); }, length);
            measure([&] {
                for (int i = 0; i < 100; ++i) box.appendText("12:00:00 RETR 1\r\n");
            }, append);
        }
        std::printf("--- %zu MB body (%zu bytes; read back %zu, length %d)\n", megabytes, text.size(), gotSize, gotLength);
        report("setText", set);
        report("text()", get);
        report("textLength()", length);
        report("appendText x100", append);
    }
    thread.stopAndWait(5000);
    gui::shutdownGui();
    return 0;
}
