// Shows one of the standard dialogs or the selection dialog with sample
// content, or a mock of the message or main window, and saves a picture of
// it (used by scripts/screenshots.sh under Xvfb).
//
//   ui_showcase 101|102|103|1001|536|431|515|2|3 out.png   (2 a message box, 3 the print preview)

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include "base/Thread.h"
#include "ui/ConfirmDialog.h"
#include "ui/GuiLoop.h"
#include "ui/GuiThread.h"
#include "ui/MessageDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/RequestDialog.h"
#include "ui/SelectionDialog.h"
#include "ui/PrintService.h"
#include "ui/QtMessageBox.h"
#include "base/MessageBox.h"
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include "ShowcaseMocks.h"

namespace {
// Runs the event loop for the whole time instead of sleeping, since painting and window manager
// events only arrive while events are processed.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes the picture from the screen and not from the widget, so that the window manager's frame is
// in it. With no frame and no usable grab it waits 3000 + 400 + 10 * 200 ms, about 5.4 seconds,
// before the last attempt. Returns whether a file was written.
bool save(QWidget* w, const char* path) {
    // Until the window manager has framed and shown the window.
    QElapsedTimer t;
    t.start();
    // The frame's size differs from the widget's only once decorations are added; without a window
    // manager this never becomes true and the time limit ends the wait.
    while (t.elapsed() < 3000 && !(w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry().size() != w->size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(400);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QRect frame = w->frameGeometry();
        QPixmap shot = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        // A grab smaller than the widget counts as not ready yet and is tried again.
        if (shot.width() >= w->width() && shot.height() >= w->height()) return shot.save(path);
        settle(200);   // not on the screen yet
    }
    QRect frame = w->frameGeometry();
    if (std::getenv("SHOWCASE_DEBUG")) std::fprintf(stderr, "frame %d,%d %dx%d\n", frame.x(), frame.y(), frame.width(), frame.height());
    QPixmap shot = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // Last resort: the widget draws itself, without its frame.
    if (shot.isNull()) shot = w->grab();
    return shot.save(path);
}

// Only there because ProgressDialog::create wants a worker. The dialog is shown but its run()
// isn't called, so main sets the text and the progress itself.
class IdleWorker : public Thread {
protected:
    void run() override {}
};
}  // namespace

// Exit codes: 0 when the picture was saved, 1 when it wasn't or the number is unknown, 2 for a
// wrong argument count.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_showcase 101|102|103|1001|536|431|515|2|3 out.png   (2 a message box, 3 the print preview)\n");
        return 2;
    }
    QApplication app(argc, argv);
    // Otherwise closing the only window would ask the application to quit while the program still
    // has work to do.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop loop;
    const int which = std::atoi(argv[1]);
    bool ok = false;
    switch (which) {
    case 101: {
        MessageDialog d;
        d.create(nullptr, nullptr, "C'e' posta su Casella personale. Vuoi vederla adesso?", 10, 2);
        // The countdown isn't run here, so the bar gets its sample value by hand.
        qobject_cast<QProgressBar*>(d.controlWidget(1002))->setValue(40);
        d.show();
        ok = save(d.widget(), argv[2]);
        d.destroy();
        break;
    }
    case 102: {
        RequestDialog d;
        d.create(nullptr, nullptr, "Numero ultimi messaggi da leggere");
        d.show();
        d.setText("100");
        ok = save(d.widget(), argv[2]);
        d.destroy();
        break;
    }
    case 103: {
        ConfirmDialog d;
        d.create(nullptr, nullptr, "Cambiare l'attuale font selezionato?", ConfirmDialog::Question);
        // The non-empty text is what makes the box visible; false leaves it unticked.
        d.setCheckBox(false, "&Usa il carattere standard");
        d.show();
        ok = save(d.widget(), argv[2]);
        d.destroy();
        break;
    }
    case 1001: {
        IdleWorker worker;
        ProgressDialog d;
        d.create(nullptr, nullptr, &worker);
        d.show();
        d.reset();
        d.setText("Ricezione del messaggio 3 di 10 da pop.esempio.it...");
        d.setProgress(30);
        ok = save(d.widget(), argv[2]);
        d.destroy();
        break;
    }
    case 536: {
        SelectionDialog d;
        d.create(nullptr, nullptr, "Selezione cartella");
        const char* folders[] = {"Posta in arrivo", "Archivio 2026", "Inviata", "Cestino", "Fatture", "Lavoro", "Posta in uscita"};
        // Compares pointers, which works because f is a copy of the array's own element; only
        // "Archivio 2026" gets true.
        for (const char* f : folders) d.addEntry(f, const_cast<char*>(f), f == folders[1]);
        d.list().setCurrentIndex(0);
        d.show();
        ok = save(d.widget(), argv[2]);
        d.destroy();
        break;
    }
    case 2: {   // a message box, and Qt's own print preview (its texts in Italian)
        installQtMessageBox();
        // Queued before the call that blocks: the lambda runs in the message box's own event loop,
        // when the box can be found by its title. If it isn't found, ok stays false.
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Avviso") box = w;
            if (box) {
                ok = save(box, argv[2]);
                // A yes/no box has no escape: answer it.
                const auto buttons = box->findChildren<QPushButton*>();
                // Ends the box, so that showMessageBox returns and the program can finish.
                if (!buttons.isEmpty()) buttons.back()->click();
            }
        });
        // The text is in a single-byte encoding, where \xF2 is an accented o. The space after it
        // also ends the hex escape, which would otherwise swallow any following hex digits.
        showMessageBox(0, "Questa operazione pu\xF2 causare un'infezione da virus. Continuare?", "Avviso",
                       MB_YESNO | MB_ICONWARNING);
        break;
    }
    case 3: {
        // The same arrangement as for the message box: the preview blocks, so the picture is taken
        // from inside its loop, and closing the dialog lets previewPage return.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && qobject_cast<QDialog*>(w)) {
                    ok = save(w, argv[2]);
                    w->close();
                }
        });
        print::previewPage(nullptr, "Messaggio",
                           print::htmlFromText("Da: Mario Rossi <mario.rossi@esempio.it>\r\nOggetto: Preventivo\r\n\r\nCiao Anna,\r\n"
                                               "ti mando il preventivo aggiornato.", false));
        break;
    }
    case 431:
    case 515:
        ok = showMock(which, [&](QWidget* w) { return save(w, argv[2]); });
        break;
    default:
        std::fprintf(stderr, "ui_showcase: no dialog %d\n", which);
    }
    // Each case has destroyed its dialog by now; the loop and the application outlive this call
    // and go at the end of main.
    gui::shutdownGui();
    return ok ? 0 : 1;
}
