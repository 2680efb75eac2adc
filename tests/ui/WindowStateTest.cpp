// Window state on real widgets: the WM_SIZE kinds of minimising, the end of
// the session from SIGTERM, fonts by handle, topmost, the foreground
// question and show/hide from threads without a window; and the print
// service with its dialogs replaced.

#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include "ui/Dialog.h"
#include "ui/Font.h"
#include "ui/PrintService.h"
#include "ui/Resources.h"
#include "ui/SessionEnd.h"
#include "GuiTestSupport.h"

namespace {

void addResources() {
    static bool added = [] {
        QString error;
        bool ok = Resources::addFromText(
            "dialog 9020 160 60\n"
            "  caption \"Stato\"\n"
            "  style minimizebox resizable\n"
            "  label 10 \"Testo\" 7 7 100 8\n"
            "  defbutton 1 \"OK\" 100 40 50 14\n"
            "end\n",
            "WindowStateTest", &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }();
    (void)added;
}

class StateDialog : public Dialog {
public:
    std::mutex mutex;
    std::vector<uintptr_t> sizeKinds;
    std::atomic<int> endSessions{0};
    void onSize(uintptr_t kind, intptr_t lParam, int height) override {
        {
            std::lock_guard<std::mutex> hold(mutex);
            sizeKinds.push_back(kind);
        }
        Dialog::onSize(kind, lParam, height);
    }
    void onEndSession(bool ending) override {
        if (ending) ++endSessions;
    }
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_USER + 60) {   // runs a test's code on the window's thread
            (*reinterpret_cast<std::function<void()>*>(wParam))();
            return 0;
        }
        return Dialog::onMessage(message, wParam, lParam);
    }
    bool sawKind(uintptr_t kind) {
        std::lock_guard<std::mutex> hold(mutex);
        return std::find(sizeKinds.begin(), sizeKinds.end(), kind) != sizeKinds.end();
    }
};

class WindowState : public ::testing::Test {
protected:
    StateDialog dialog;
    std::atomic<bool> created{false};
    std::unique_ptr<BodyThread> thread;

    void SetUp() override {
        guiTestLoop();
        addResources();
        thread = std::make_unique<BodyThread>([this](BodyThread& self) {
            dialog.createFromResource(&self, nullptr, 9020);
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
    // Runs a call on a plain thread (no window, no loop) and waits for it.
    void fromPlainThread(std::function<void()> f) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            f();
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done.load(); }));
        t.join();
    }
};

}  // namespace

TEST_F(WindowState, MinimisingIsReportedAsASizeKind) {
    dialog.widget()->showMinimized();
    EXPECT_TRUE(spinUntil([&] { return dialog.sawKind(SIZE_MINIMIZED); }));
    dialog.widget()->showNormal();
    std::lock_guard<std::mutex> hold(dialog.mutex);
    ASSERT_FALSE(dialog.sizeKinds.empty());
}

TEST_F(WindowState, SigtermBecomesEndSessionForEveryTopLevelWindow) {
    gui::watchSessionEnd();
    struct sigaction installed {};
    sigaction(SIGTERM, nullptr, &installed);
    ASSERT_NE(installed.sa_handler, SIG_DFL);
    ASSERT_EQ(std::raise(SIGTERM), 0);   // the handler only writes a byte
    EXPECT_TRUE(spinUntil([&] { return dialog.endSessions.load() == 1; }));
    // The handler is reset after the first: a second SIGTERM would end the process.
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    // Armed again, so that a repeated run (--gtest_repeat) is not ended by its own SIGTERM.
    sigaction(SIGTERM, &installed, nullptr);
}

TEST_F(WindowState, FontsArriveByHandleAndAGoneFontChangesNothing) {
    LogFont record{};
    record.lfHeight = -19;
    record.lfWeight = 700;
    auto font = std::make_unique<Font>(record);
    EXPECT_EQ(font->qfont().pixelSize(), 19);
    EXPECT_EQ(font->record().lfHeight, -19);
    ASSERT_TRUE(dialog.post(WM_SETFONT, font->handle(), 1));
    EXPECT_TRUE(spinUntil([&] { return dialog.widget()->font().pixelSize() == 19; }));
    EXPECT_TRUE(dialog.controlWidget(10)->font().bold());   // controls follow the dialog

    const FontHandle gone = font->handle();
    font.reset();
    EXPECT_FALSE(Font::lookup(gone).has_value());
    auto other = Font::standardFixed();
    EXPECT_NE(other->handle(), gone);   // handles are never reused
    fromPlainThread([&] { EXPECT_FALSE(dialog.setFont(gone)); });
    EXPECT_EQ(dialog.widget()->font().pixelSize(), 19);
}

TEST_F(WindowState, ShowHideTopmostAndForegroundFromAnyThread) {
    ASSERT_TRUE(spinUntil([&] { return dialog.widget()->isActiveWindow(); }));
    fromPlainThread([&] {
        EXPECT_TRUE(dialog.isForeground());
        EXPECT_FALSE(dialog.isTopmost());
        dialog.setTopmost(true);
        EXPECT_TRUE(dialog.isTopmost());
        EXPECT_TRUE(dialog.isVisible());     // changing the flag keeps it shown
        dialog.raise();
    });
    EXPECT_TRUE(dialog.widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    fromPlainThread([&] {
        dialog.setTopmost(false);
        EXPECT_FALSE(dialog.isTopmost());
        dialog.hide();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.isForeground());
        dialog.bringToFront();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isTopmost());   // topmost on and off again
    });
}

TEST_F(WindowState, AWindowHiddenWhileMaximisedComesBackMaximised) {
    // Every way of bringing a hidden window back (the tray, a summons, a
    // second start) shows it as it was hidden; a restore of a shown window
    // still makes it normal.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"show", [&] { dialog.show(); }},
        {"SW_SHOWNORMAL", [&] { dialog.showWindow(SW_SHOWNORMAL); }},
        {"bringToFront", [&] { dialog.bringToFront(); }},
    };
    for (const auto& [name, bringBack] : ways) {
        fromPlainThread([&] { dialog.showWindow(SW_SHOWMAXIMIZED); });
        ASSERT_TRUE(spinUntil([&] { return dialog.widget()->isMaximized(); })) << name;
        fromPlainThread([&] {
            dialog.hide();
            bringBack();
        });
        EXPECT_TRUE(dialog.widget()->isVisible()) << name;
        EXPECT_TRUE(dialog.widget()->isMaximized()) << name;
    }
    // Hidden while minimised from a maximised state: back maximised, not minimised.
    fromPlainThread([&] { dialog.showWindow(SW_SHOWMINIMIZED); });
    ASSERT_TRUE(spinUntil([&] { return dialog.widget()->isMinimized(); }));
    fromPlainThread([&] {
        dialog.hide();
        dialog.show();
    });
    EXPECT_FALSE(dialog.widget()->isMinimized());
    EXPECT_TRUE(dialog.widget()->isMaximized());
    fromPlainThread([&] { dialog.showWindow(SW_SHOWNORMAL); });   // shown: a restore
    EXPECT_FALSE(dialog.widget()->isMaximized());
}

namespace {
// Print dialogs that answer at once: the printer writes a PDF file.
class FakePrintDialogs : public print::PrintDialogs {
public:
    QString pdfPath;
    bool accept = true;
    std::atomic<int> choices{0}, previews{0};
    void choosePrinter(QWidget*, QPrinter& printer, std::function<void(bool)> done) override {
        ++choices;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        done(accept);
    }
    void preview(QWidget*, QPrinter& printer, std::function<void(QPrinter&)> paint, std::function<void(bool)> done) override {
        ++previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        paint(printer);
        done(false);   // the preview window was closed
    }
};

qint64 pdfSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().startsWith("%PDF") ? f.size() : 0;
}
}  // namespace

TEST(PrintService, PrintsAndPreviewsFromAWindowThread) {
    guiTestLoop();
    QTemporaryDir dir;
    FakePrintDialogs fake;
    print::setPrintDialogs(&fake);
    const String html = print::htmlFromText("Oggetto: <prova> & \"citazione\"\r\nSeconda riga", true);
    EXPECT_GE(html.find("&lt;prova&gt; &amp;"), 0);

    struct Case { const char* name; bool accept; bool preview; bool expected; };
    for (const Case& c : {Case{"stampa", true, false, true}, Case{"annullata", false, false, false},
                          Case{"anteprima", true, true, true}}) {
        fake.pdfPath = dir.filePath(QString(c.name) + ".pdf");
        fake.accept = c.accept;
        std::atomic<int> result{-1};
        Background job([&] {
            result = c.preview ? print::previewPage(nullptr, "Messaggio", html) : print::printPage(nullptr, "Messaggio", html);
        });
        ASSERT_TRUE(job.waitDone()) << c.name;
        EXPECT_EQ(result.load(), c.expected ? 1 : 0) << c.name;
        EXPECT_EQ(pdfSize(fake.pdfPath) > 0, c.expected) << c.name;
    }
    EXPECT_EQ(fake.choices.load(), 2);
    EXPECT_EQ(fake.previews.load(), 1);
    print::setPrintDialogs(nullptr);

    const QString direct = dir.filePath("diretta.pdf");
    EXPECT_TRUE(print::printPageToPdf("Messaggio", html, direct));
    EXPECT_GT(pdfSize(direct), 0);
}

namespace {
// A print dialog that the test answers later, from the GUI thread; the
// printer writes a PDF file to the given path.
class AnsweredLater : public print::PrintDialogs {
public:
    QString path;
    std::function<void(bool)> answer;
    void choosePrinter(QWidget*, QPrinter& printer, std::function<void(bool)> done) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        answer = std::move(done);
    }
    void preview(QWidget*, QPrinter&, std::function<void(QPrinter&)>, std::function<void(bool)> done) override { done(false); }
};
}  // namespace

TEST(PrintService, TheGuiThreadIsFreeWhileALongPageIsPrinted) {
    // The printer is a pipe: nothing can be printed until someone reads it.
    // The GUI thread reads only after its answer to the dialog returned, so
    // the page must be laid out and printed elsewhere (the asking thread).
    guiTestLoop();
    QTemporaryDir dir;
    const QString pipe = dir.filePath("stampante");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    AnsweredLater dialogs;
    dialogs.path = pipe;
    print::setPrintDialogs(&dialogs);
    std::string body;
    for (int i = 0; i < 2000; ++i) body += "Riga " + std::to_string(i) + " del messaggio\r\n";
    const String html = print::htmlFromText(body, false);
    std::atomic<int> result{-1};
    Background job([&] { result = print::printPage(nullptr, "Messaggio", html) ? 1 : 0; });
    ASSERT_TRUE(spinUntil([&] { return bool(dialogs.answer); }));

    std::atomic<bool> answered{false}, readerStarted{false}, readerDone{false};
    QByteArray pdf;
    std::thread reader([&] {
        // Reads once the answer returned; should it never return (the GUI
        // thread printing into the pipe), reads after a while to free it.
        for (int i = 0; i < 1000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        readerStarted = true;
        QFile f(pipe);
        if (f.open(QIODevice::ReadOnly)) pdf = f.readAll();
        readerDone = true;
    });
    dialogs.answer(true);
    const bool returnedBeforeThePrinting = !readerStarted;
    answered = true;
    EXPECT_TRUE(spinUntil([&] { return readerDone.load(); }, 30000));
    reader.join();
    EXPECT_TRUE(returnedBeforeThePrinting);
    ASSERT_TRUE(job.waitDone(30000));
    EXPECT_EQ(result.load(), 1);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    print::setPrintDialogs(nullptr);
}

TEST_F(WindowState, APrintDialogGoneWithItsOwnerEndsTheWait) {
    print::setPrintDialogs(nullptr);   // Qt's own dialog
    std::atomic<int> result{-1};
    std::function<void()> ask = [&] { result = print::printPage(&dialog, "Messaggio", "<p>prova</p>") ? 1 : 0; };
    std::function<void()> close = [&] { dialog.destroy(); };
    // The print dialog opens over the window, from the window's thread.
    ASSERT_TRUE(dialog.post(WM_USER + 60, reinterpret_cast<uintptr_t>(&ask), 0));
    QWidget* printDialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != dialog.widget() && w->inherits("QPrintDialog")) printDialog = w;
        return printDialog != nullptr;
    }));
    ASSERT_TRUE(dialog.post(WM_USER + 60, reinterpret_cast<uintptr_t>(&close), 0));
    EXPECT_TRUE(spinUntil([&] { return result.load() != -1; }, 3000));
    EXPECT_EQ(result.load(), 0);
}
