#include "ui/PrintService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QScreen>
#include <algorithm>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QThread>
#include <QWidget>
#include <memory>
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/ModalWait.h"
#include "ui/Window.h"

namespace print {
namespace {

class QtPrintDialogs : public PrintDialogs {
public:
    void choosePrinter(QWidget* parent, QPrinter& printer, std::function<void(bool)> done) override {
        auto* d = new QPrintDialog(&printer, parent);
        d->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(d, &QDialog::finished, d, [done](int result) { done(result == QDialog::Accepted); });
        // Deleted with its owner's window before it finished: the wait ends.
        QObject::connect(d, &QObject::destroyed, [done] { done(false); });
        d->open();
    }
    void preview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter&)> paint,
                 std::function<void(bool)> done) override {
        auto* d = new QPrintPreviewDialog(&printer, parent);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        QObject::connect(d, &QPrintPreviewDialog::paintRequested, d, [paint](QPrinter* p) { paint(*p); });
        QObject::connect(d, &QDialog::finished, d, [done](int result) { done(result == QDialog::Accepted); });
        QObject::connect(d, &QObject::destroyed, [done] { done(false); });
        // A page's height where the screen allows it.
        const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        d->resize(std::min(860, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
        d->open();
    }
};

std::atomic<PrintDialogs*> installed{nullptr};

PrintDialogs& dialogs() {
    static QtPrintDialogs qt;
    PrintDialogs* d = installed.load();
    return d ? *d : qt;
}

QWidget* parentOf(Window* owner) { return owner && owner->widget() ? owner->widget()->window() : nullptr; }

// State shared with the GUI thread's dialog, which may end after the waiting
// thread gave up (a thread quit).
struct Job {
    explicit Job(Window* owner) : wait(owner && owner->isOwnerThread() ? owner->ownerLoop() : nullptr) {}
    ModalWait wait;
    // Made on the GUI thread, set up by the dialog there; the caller's
    // thread prints on it once the dialog has ended.
    std::unique_ptr<QPrinter> printer;
    QString title, html;
    // The preview's page, read on the caller's thread and handed to the GUI
    // thread, which paints it and deletes it when the preview ends.
    QTextDocument* document = nullptr;
};

// The page read from its HTML, on the calling thread.
std::unique_ptr<QTextDocument> pageDocument(const QString& title, const QString& html) {
    auto document = std::make_unique<QTextDocument>();
    document->setMetaInformation(QTextDocument::DocumentTitle, title);
    document->setHtml(html);
    return document;
}

bool printDocument(QPrinter& printer, const QString& title, const QTextDocument& document) {
    if (printer.docName().isEmpty()) printer.setDocName(title);
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

// Runs work on a Qt thread of its own (the text layout needs Qt's timers,
// which a plain thread lacks) while the caller keeps handling its loop's
// messages, as it does during the dialogs; returns once the work is done.
void runApart(Window* owner, const std::function<void()>& work) {
    auto wait = std::make_shared<ModalWait>(owner && owner->isOwnerThread() ? owner->ownerLoop() : nullptr);
    std::unique_ptr<QThread> worker(QThread::create([&work, wait] {
        work();
        wait->finish(1);
    }));
    worker->start();
    wait->wait();
    worker->wait();   // a quit that ended the wait early still waits for the page
}

}  // namespace

String htmlFromText(const String& text, bool fixedPitch) {
    QString body = toQt(text).toHtmlEscaped();
    body.replace("\r\n", "\n");
    return fromQt(QString("<html><body><pre style=\"white-space: pre-wrap; font-family: %1\">%2</pre></body></html>")
                      .arg(fixedPitch ? "monospace" : "sans-serif", body));
}

bool render(QPrinter& printer, const QString& title, const QString& html) {
    return printDocument(printer, title, *pageDocument(title, html));
}

bool printPage(Window* owner, const String& title, const String& html) {
    auto job = std::make_shared<Job>(owner);
    job->title = toQt(title);
    job->html = toQt(html);
    bool shown = gui::invoke([&] {
        job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        job->printer->setDocName(job->title);
        dialogs().choosePrinter(parentOf(owner), *job->printer, [job](bool accepted) {
            if (!job->wait.isFinished()) job->wait.finish(accepted ? 1 : 0);
        });
    });
    if (!shown || job->wait.wait() != 1) return false;
    // Laying out and printing a long message takes seconds: apart, while
    // every window (this one too) goes on drawing itself and taking input.
    bool printed = false;
    runApart(owner, [&] { printed = render(*job->printer, job->title, job->html); });
    return printed;
}

bool previewPage(Window* owner, const String& title, const String& html) {
    auto job = std::make_shared<Job>(owner);
    job->title = toQt(title);
    // The preview draws its pages on the GUI thread; reading the HTML is
    // done apart first.
    std::unique_ptr<QTextDocument> document;
    const QString page = toQt(html);
    runApart(owner, [&] {
        document = pageDocument(job->title, page);
        document->moveToThread(QCoreApplication::instance()->thread());   // only its own thread may give it away
    });
    bool shown = gui::invoke([&] {
        job->document = document.release();
        job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        job->printer->setDocName(job->title);
        dialogs().preview(
            parentOf(owner), *job->printer,
            [job](QPrinter& p) {
                if (job->document) printDocument(p, job->title, *job->document);
            },
            [job](bool) {
                delete job->document;
                job->document = nullptr;
                if (!job->wait.isFinished()) job->wait.finish(1);
            });
    });
    return shown && job->wait.wait() == 1;
}

bool printPageToPdf(const String& title, const String& html, const QString& path) {
    // Apart: a long page holds neither the GUI thread nor the caller's loop.
    const QString t = toQt(title), h = toQt(html);
    bool ok = false;
    runApart(nullptr, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        ok = render(printer, t, h);
    });
    return ok;
}

void setPrintDialogs(PrintDialogs* d) { installed = d; }

}  // namespace print
