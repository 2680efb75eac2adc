/*
 * Reads an HTML page file on the calling thread, then does all Qt printing work on the GUI thread
 * through gui::invoke. The PDF route finishes inside that one call. The dialog route only opens
 * the dialog there and then blocks the caller on a shared ModalWait, which the dialog's own
 * signals finish with a result code.
 */
#include "windows/message/PagePrinter.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QWidget>
#include "base/FileStream.h"
#include "ui/Cp1252.h"
#include "ui/GuiThread.h"
#include "ui/ModalWait.h"
#include "ui/Window.h"

namespace {
bool readPage(const String& path, QString& html) {
    String content;
    if (!readWholeFile(path, content)) return false;
    html = toQt(content);
    return true;
}
}  // namespace

bool printPageFileToPdf(const String& path, const String& pdfPath) {
    QString html;
    if (!readPage(path, html)) return false;
    bool ok = false;
    const QString target = toQt(pdfPath);
    gui::invoke([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        QTextDocument document;
        document.setHtml(html);
        document.print(&printer);
        ok = QFile::exists(target);
    });
    return ok;
}

namespace {
// The top-level window of the owner's widget, so that the dialog gets a whole window as its
// parent; null, meaning no parent, when there is no owner or it has no widget.
QWidget* ownerWidget(Window* owner) {
    QWidget* w = owner ? owner->widget() : nullptr;
    return w ? w->window() : nullptr;
}

// Shows the dialog made on the GUI thread and waits for it, serving the
// caller's queue meanwhile.
bool runPrintDialog(Window* owner, const String& path, bool preview) {
    QString html;
    if (!readPage(path, html)) return false;
    // The owner's loop is handed over only when the caller runs on the owner's thread; any other
    // caller waits without one.
    auto wait = std::make_shared<ModalWait>(owner && owner->isOwnerThread() ? owner->ownerLoop() : nullptr);
    bool shown = gui::invoke([&] {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        auto document = std::make_shared<QTextDocument>();
        document->setHtml(html);
        QDialog* d = nullptr;
        if (preview) {
            auto* p = new QPrintPreviewDialog(printer.get(), ownerWidget(owner));
            QObject::connect(p, &QPrintPreviewDialog::paintRequested, p,
                             [document](QPrinter* target) { document->print(target); });
            p->setWindowTitle("Anteprima di stampa");
            d = p;
        } else {
            auto* p = new QPrintDialog(printer.get(), ownerWidget(owner));
            QObject::connect(p, &QDialog::accepted, p, [document, printer] { document->print(printer.get()); });
            d = p;
        }
        d->setAttribute(Qt::WA_DeleteOnClose);
        // The printer and the page live as long as the dialog.
        QObject::connect(d, &QDialog::finished, d, [wait, printer, document](int result) {
            if (!wait->isFinished()) wait->finish(result == QDialog::Accepted ? 1 : 2);
        });
        // A dialog destroyed without having finished would leave the caller waiting for ever, so 0
        // ends the wait. After a normal close the dialog is destroyed too, and isFinished then
        // protects the earlier result.
        QObject::connect(d, &QObject::destroyed, [wait] {
            if (!wait->isFinished()) wait->finish(0);
        });
        d->resize(preview ? 800 : d->width(), preview ? 700 : d->height());
        // open() returns at once, so the dialog outlives this lambda; what it still needs is
        // therefore held by shared pointers in its connections.
        d->open();
    });
    // When the call did not go through, no dialog exists to finish the wait, so it must not start.
    // Only 1, an accepted dialog, counts as success.
    return shown && wait->wait() == 1;
}
}  // namespace

bool printPageFile(Window* owner, const String& path) { return runPrintDialog(owner, path, false); }
bool previewPageFile(Window* owner, const String& path) { return runPrintDialog(owner, path, true); }
