// Pictures of the message window (not a test): a composed message with
// attachments, a message read from a file, a reply, the print preview.
//
//   message_showcase compose|read|reply|preview|utf8|sjis|koi8 out.png
// (utf8, sjis, koi8: a message in UTF-8, Shift_JIS or KOI8-R, read; the
// KOI8-R one with a picture)
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include "base/FileStream.h"
#include "ui/QtMessageBox.h"
#include "tests/windows/message/MessageWindowFixture.h"

namespace {
// Takes the picture from the screen, so that the title bar and borders are in it. Returns false if
// the file cannot be written.
bool save(QWidget* w, const char* path) {
    QElapsedTimer t;
    t.start();
    // The frame is larger than the widget only once the window manager has decorated it. Where no
    // decoration comes, the loop gives up after 3 seconds and the picture is taken anyway.
    while (t.elapsed() < 3000 && !(w->windowHandle() && w->windowHandle()->isExposed() && w->frameGeometry().size() != w->size()))
        spinFor(10);
    spinFor(500);
    QRect frame = w->frameGeometry();
    QPixmap shot = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // Some platforms do not allow grabbing the screen and return a null pixmap; the widget then
    // draws itself, without its frame.
    if (shot.isNull()) shot = w->grab();
    return shot.save(path);
}

// The first attachment's name stands unencoded in the header and contains a letter outside
// windows-1252, the charset declared for the text, so the list has to show more than that code
// page.
const char* kMessage =
    "From: Bruno Bianchi <bruno@kesto.test>\r\nTo: anna@kesto.test\r\nCc: carla@kesto.test\r\n"
    "Subject: Gita al lago di sabato\r\nDate: Thu, 17 Dec 2026 18:42:10 +0100\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\n"
    "Ciao Anna,\r\n\r\nsabato si parte alle 8 dalla stazione. Porta la giacca a vento:\r\n"
    "al lago fa freddo anche in primavera.\r\n\r\nIl programma e la cartina sono in allegato;\r\n"
    "le foto dell'anno scorso sono su https://foto.kesto.test/lago.\r\n\r\nA sabato,\r\nBruno\r\n"
    "--B\r\nContent-Type: application/pdf; name=\"gita è ő.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "JVBERi0xLjQKJcOkw7zDtsOfCjIgMCBvYmoKPDwvTGVuZ3RoIDMgMCBSL0ZpbHRlci9GbGF0ZURlY29kZT4+\r\n"
    "--B\r\nContent-Type: image/jpeg; name=\"cartina.jpg\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQ\r\n--B--\r\n";
// The text mixes accented Latin, Greek and Cyrillic letters, which no single-byte code page holds
// together. The emoji F0 9F 98 80 takes four bytes here and two UTF-16 units in a QString.
const char* kUtf8Message =
    "From: =?UTF-8?Q?Andr=C3=A9_=C5=90rs?= <andre@kesto.test>\r\nTo: anna@kesto.test\r\n"
    "Subject: =?UTF-8?Q?Caff=C3=A8_e_dolci_a_2_=E2=82=AC_=E2=98=95?=\r\nDate: Fri, 18 Dec 2026 09:12:00 +0100\r\n"
    "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
    "Ciao Anna,\r\n\r\nil caff\xC3\xA8 costa 2 \xE2\x82\xAC e i dolci sono ottimi \xF0\x9F\x98\x80.\r\n"
    "Il mio cognome si scrive \xC5\x90rs, con la \xC5\x91 ungherese.\r\n"
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 - \xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD0\xBE\xD0\xB5 \xD1\x83\xD1\x82\xD1\x80\xD0\xBE\r\n\r\nAndr\xC3\xA9\r\n";

// Both the header words and the body are in base64, so the file itself is plain ASCII and the
// Shift_JIS bytes appear only after decoding.
const char* kShiftJisMessage =
    "From: =?shift_jis?B?jlKWeyCRvphZ?= <yamamoto@kesto.test>\r\nTo: anna@kesto.test\r\n"
    "Subject: =?shift_jis?B?ie+LY4LMl1yS6A==?=\r\nDate: Fri, 18 Dec 2026 10:30:00 +0900\r\n"
    "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "k2OShoKzgvGBQQ0KDQqXiI9UgsyJ74tjgs2W2Jdqk/qCzIzfjOOOT46egqmC54LFgreBQg0KjpGX\r\n"
    "v4LNk1mVdIN0g0CDQ4OLgvCCspeXgq2CvoKzgqKBQg0KDQqC5oLrgrWCrYKoiuiCooK1gtyCt4FC\r\n"
    "DQqOUpZ7DQo=\r\n";
// The header words are in base64 but the text part holds raw 8-bit bytes, so the charset of the
// part alone decides how they are read.
const char* kKoi8Message =
    "From: =?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@kesto.test>\r\nTo: anna@kesto.test\r\n"
    "Subject: =?KOI8-R?B?5s/Uz8fSwcbJySDTIM/axdLB?=\r\nDate: Sat, 19 Dec 2026 11:05:00 +0300\r\n"
    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"K\"\r\n\r\n--K\r\n"
    "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
    "\xFA\xC4\xD2\xC1\xD7\xD3\xD4\xD7\xD5\xCA, \xE1\xCE\xCE\xC1!\r\n\r\n\xF7\xD9\xD3\xD9\xCC\xC1\xC0 "
    "\xC6\xCF\xD4\xCF\xC7\xD2\xC1\xC6\xC9\xC9 \xD3 \xCF\xDA\xC5\xD2\xC1 \xC9 \xD0\xCC\xC1\xCE "
    "\xD0\xCF\xC5\xDA\xC4\xCB\xC9.\r\n\xF7\xD3\xD4\xD2\xC5\xDE\xC1\xC5\xCD\xD3\xD1 \xD7 "
    "\xD3\xD5\xC2\xC2\xCF\xD4\xD5 \xD7 \xD7\xCF\xD3\xC5\xCD\xD8 \xD5 \xD7\xCF\xCB\xDA\xC1\xCC\xC1.\r\n"
    "\r\n\xE9\xD7\xC1\xCE\r\n"
    "--K\r\nContent-Type: image/jpeg; name=\"ozero.jpg\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <ozero@kesto.test>\r\n\r\n"
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQ\r\n--K--\r\n";
}  // namespace

// Exits with 2 for a wrong number of arguments, 0 once the picture is saved and 1 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: message_showcase compose|read|reply|preview out.png\n");
        return 2;
    }
    // QApplication keeps references to the argument count and array, so they must live as long as
    // it does. It gets only the program name, and the mode and output path stay out of Qt's option
    // parsing.
    static int qargc = 1;
    static char name[] = "message_showcase";
    static char* qargv[] = {name, nullptr};
    QApplication qapp(qargc, qargv);
    // Closing the preview or the message window must not end the event loop while the program
    // still has work to do.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::initializeGui();
    GuiLoop loop;
    installQtMessageBox();
    const std::string what = argv[1];
    int rc = 1;
    {
        TestApp app;
        app.book.add(new Contact{"carla", "Carla Verdi", "", "carla@kesto.test"});
        // Only the names and sizes show in the attachment list, so one repeated letter is enough
        // as content.
        writeFile(app.dir.file("gita è ő.pdf"), std::string(48213, 'p'));
        writeFile(app.dir.file("cartina.jpg"), std::string(183402, 'j'));
        writeFile(app.dir.file("lago.eml"), what == "utf8"   ? kUtf8Message
                                            : what == "sjis" ? kShiftJisMessage
                                            : what == "koi8" ? kKoi8Message
                                                             : kMessage);
        ChosenFiles files;
        MessageWindowParams p;
        p.provider = app.provider;
        p.newMessage = what == "compose" || what == "preview";
        // Declared before the window, which reads through a plain pointer to it, so that it is
        // destroyed after the window.
        std::unique_ptr<FileStream> source;
        if (what == "read" || what == "reply" || what == "utf8" || what == "sjis" || what == "koi8") {
            source = std::make_unique<FileStream>();
            source->open(String(app.dir.file("lago.eml")), FileStream::ReadShared);
            p.source = source.get();
            p.sourceSize = source->size();
            p.sourceFolder = "Posta";
            p.sourceFile = "1.eml";
        }
        OpenWindow w(app, p);
        if (!w.w) return 1;
        w.widget->resize(w.widget->width(), w.widget->height());
        if (p.newMessage) {
            // The same call serves the combo box, the line edit and the text box: a lookup under
            // the wrong class gives null and the next one is tried. Qt's text widgets separate
            // lines with a single newline, hence the replacement of CR LF.
            auto type = [&](int id, const char* text) {
                const QString q = toQt(String(text)).replace("\r\n", "\n");
                if (auto* c = w.child<QComboBox>(id)) c->setEditText(q);
                else if (auto* e = w.child<QLineEdit>(id)) e->setText(q);
                else if (auto* t = w.child<QPlainTextEdit>(id)) t->setPlainText(q);
            };
            auto add = [&](const char* text, int button) {
                const size_t before = w.rows(kRecipientList).size();
                type(kRecipientEntry, text);
                QTest::mouseClick(w.child<QPushButton>(button), Qt::LeftButton);
                // Both signs are needed before the next recipient: the new row shows that this one
                // was accepted, and the empty field that nothing will clear the text typed next.
                spinUntil([&] { return w.rows(kRecipientList).size() == before + 1 && w.text(kRecipientEntry).empty(); });
            };
            add("bruno", kAddToButton);
            add("carla", kAddCcButton);
            add("luca@kesto.test", kAddBccButton);
            type(kSubjectBox, "Gita al lago di sabato");
            type(kTextBox, "Ciao a tutti,\r\n\r\nvi mando il programma della gita e la cartina del sentiero.\r\n"
                           "Ci vediamo sabato alle 8 davanti alla stazione.\r\n\r\n-- \r\nAnna");
            // The paths must be set before the command, which asks for the files to attach.
            files.open = {app.dir.file("gita è ő.pdf"), app.dir.file("cartina.jpg")};
            w.command(kCmdAttach);
            spinUntil([&] { return w.rows(kAttachmentList).size() == 2; });
        } else {
            // A subject alone does not mean that the load is done, because the header comes before
            // the text and attachments; the progress dialog must be gone too.
            spinUntil([&] { return !w.text(kSubjectBox).empty() && !progressDialog(); });
            if (what == "reply") {
                w.command(kCmdReplyAll);
                // The original text contains no ">>", so finding it means that the quoted reply
                // has replaced the text in this same window.
                spinUntil([&] { return w.text(kTextBox).find(">>") != std::string::npos; });
            }
        }
        spinFor(300);
        if (what == "preview") {
            w.command(kCmdPrintPreview);
            QWidget* preview = nullptr;
            // The command returns no dialog, so it is looked for among the visible top-level
            // windows while events keep running. If it does not appear, rc stays 1.
            spinUntil([&] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible() && qobject_cast<QPrintPreviewDialog*>(t)) preview = t;
                return preview != nullptr;
            });
            if (preview) {
                rc = save(preview, argv[2]) ? 0 : 1;
                preview->close();
            }
        } else {
            rc = save(w.widget, argv[2]) ? 0 : 1;
        }
        // Typing and replying leave unsaved changes. The mark is cleared so that the window can
        // close at the end of this block with nothing to ask about.
        w.w->setModified(false);
    }
    // The block above has already destroyed the window, its source and the test program, so
    // nothing uses the GUI when it is shut down.
    gui::shutdownGui();
    return rc;
}
