#pragma once
// Printing a page: an HTML document (the message window builds one from a
// message) laid out by Qt's text engine and sent to a printer chosen in the
// print dialog, or shown first in a print preview window from which the
// user prints. The dialogs open over the asking window; its thread keeps
// handling its messages meanwhile (ModalWait), on any thread.
//
// Texts are the program's Windows-1252 strings; htmlFromText turns a plain
// text into a page that shows it as it is (escaped, line breaks kept,
// fixed-pitch or not).

#include <QString>
#include <functional>
#include "base/String.h"

class QPrinter;
class QWidget;
class Window;

namespace print {

String htmlFromText(const String& text, bool fixedPitch);

// The print dialog, then the printing. True when the page was printed;
// false when the user cancelled or printing failed.
bool printPage(Window* owner, const String& title, const String& html);
// The preview window (its own print button prints). True when it was shown.
bool previewPage(Window* owner, const String& title, const String& html);
// Without a dialog: the page as a PDF file (printing to a file). True when written.
bool printPageToPdf(const String& title, const String& html, const QString& path);

// Renders the page on a printer set up by the caller, on the calling thread
// (printing lays the whole page out: keep it off the GUI thread; the print
// calls above run it on a Qt thread of their own).
bool render(QPrinter& printer, const QString& title, const QString& html);

// The dialogs, replaceable for tests. Both run on the GUI thread and call
// done(accepted) when they end (possibly later, from Qt's loop).
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Lets the user set up the printer.
    virtual void choosePrinter(QWidget* parent, QPrinter& printer, std::function<void(bool)> done) = 0;
    // Shows the preview; paint(printer) draws the pages on what it is given.
    virtual void preview(QWidget* parent, QPrinter& printer, std::function<void(QPrinter&)> paint,
                         std::function<void(bool)> done) = 0;
};
void setPrintDialogs(PrintDialogs* dialogs);   // nullptr: Qt's dialogs

}  // namespace print
