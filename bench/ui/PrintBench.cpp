// Printing a long message from a window thread: the print dialog answers at
// once (the printer writes a PDF file), then the page is laid out and printed.
// For bodies of 1 MB and 4 MB: how long the window thread waits (median, min
// and max of several runs) and the longest pause of the GUI thread meanwhile
// (the largest gap between its 1 ms ticks): while the GUI thread is busy,
// every window of the program is frozen. The same for the print preview,
// whose pages Qt draws on the GUI thread.
//
//   ui_print_bench [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include "base/WindowThread.h"
#include "bench/BenchSupport.h"
#include "ui/Dialog.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/PrintService.h"
#include "ui/Resources.h"

namespace {

constexpr uint32_t kRun = WM_USER + 1;

class PrintWindow : public Dialog {
public:
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == kRun) {
            (*reinterpret_cast<std::function<void()>*>(wParam))();
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
};

class PrintThread : public WindowThread {
public:
    PrintWindow window;
    std::atomic<bool> ready{false};
protected:
    void run() override {
        window.createFromResource(this, nullptr, 9902);
        window.show();
        ready = true;
        pump();
        window.destroy();
    }
};

// The print dialog and the preview, answering at once into a PDF file.
class PdfDialogs : public print::PrintDialogs {
public:
    QString path;
    void choosePrinter(QWidget*, QPrinter& printer, std::function<void(bool)> done) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(true);
    }
    void preview(QWidget*, QPrinter& printer, std::function<void(QPrinter&)> paint, std::function<void(bool)> done) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        paint(printer);
        done(true);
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop mainLoop;
    QString error;
    Resources::addFromText("dialog 9902 200 100\n  caption \"Messaggio\"\nend\n", "bench", &error);
    QTemporaryDir dir;
    PdfDialogs dialogs;
    dialogs.path = dir.filePath("pagina.pdf");
    print::setPrintDialogs(&dialogs);
    PrintThread thread;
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
        f.waitMs.push_back(waited / 1000.0);
        f.pauseMs.push_back(static_cast<double>(longestGap));
    };
    auto report = [](const char* what, const Figures& f) {
        const bench::Spread w = bench::spreadOf(f.waitMs), p = bench::spreadOf(f.pauseMs);
        std::printf("%-10s wait %8.1f ms (min %8.1f, max %8.1f)   longest GUI pause %6.0f ms (min %4.0f, max %4.0f)\n", what,
                    w.median, w.min, w.max, p.median, p.min, p.max);
    };

    for (size_t megabytes : {1, 4}) {
        const String html = print::htmlFromText(body(megabytes << 20), false);
        Figures printed, previewed;
        bool ok = true;
        for (int r = 0; r < runs; ++r) {
            measure([&] { ok = print::printPage(&thread.window, "Messaggio", html) && ok; }, printed);
            measure([&] { ok = print::previewPage(&thread.window, "Messaggio", html) && ok; }, previewed);
        }
        std::printf("--- %zu MB body (%s)\n", megabytes, ok ? "printed" : "FAILED");
        report("print", printed);
        report("preview", previewed);
    }
    thread.stopAndWait(5000);
    print::setPrintDialogs(nullptr);
    gui::shutdownGui();
    return 0;
}
