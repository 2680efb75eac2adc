// The message window shows a message in its own charset (headers, text,
// reply quoting, forward header, print page) and writes what the user typed
// or quoted whole: Windows-1252 when it fits, else UTF-8.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include "base/StringStream.h"
#include "mail/DisplayText.h"
#include "mail/Message.h"
#include "tests/windows/CharsetMessages.h"
#include "tests/windows/message/MessageWindowFixture.h"
#include "windows/message/PrintPage.h"

namespace {

class Charsets : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }
    std::unique_ptr<OpenWindow> open(ScriptedAccess& source, int mode) {
        MessageWindowParams p;
        p.newMessage = mode != kMessageModeShow;
        p.mode = mode;
        p.provider = app.provider;
        p.source = &source;
        p.sourceSize = 1000;
        p.loan = &loan;
        loan.count = 0;
        auto w = std::make_unique<OpenWindow>(app, p);
        EXPECT_TRUE(spinUntil([&] { return loan.count > 0; }));
        spinUntil([] { return progressDialog() == nullptr; }, 3000);
        return w;
    }
    // What a widget shows, as UTF-8 (line breaks as CR LF).
    static std::string shown(OpenWindow& w, int id) {
        if (auto* e = w.child<QPlainTextEdit>(id)) return e->toPlainText().replace("\n", "\r\n").toStdString();
        if (auto* e = w.child<QLineEdit>(id)) return e->text().toStdString();
        if (auto* c = w.child<QComboBox>(id)) return c->currentText().toStdString();
        return "";
    }
    // The file the window saves: its text part's charset label, and its
    // subject and text read back as display text.
    struct Saved {
        std::string file, subject, text;
    };
    Saved saveToFile(OpenWindow& w) {
        files.save = app.dir.file("salvato-" + std::to_string(++saves) + ".eml");
        w.command(kCmdSaveToFile);
        EXPECT_TRUE(progressEndsWith("Salvataggio eseguito"));
        Saved s;
        s.file = readFile(files.save);
        String source(s.file);
        StringStream in(source);
        Message m;
        m.reset();
        m.parseHeaders(in);
        s.subject = displaySubject(m).str();
        if (m.multipart)
            while (m.nextPart(in) && m.part.kind != MessagePart::KindText) {
            }
        String text;
        DisplayTextSink sink(text, m.part.charset.view());
        m.readBody(in, sink);
        sink.finish();
        s.text = text.str();
        return s;
    }

    TestApp app;
    ScriptedBoxes boxes;
    ChosenFiles files;
    CountingLoan loan;
    int saves = 0;
};

TEST_F(Charsets, EveryCharsetShowsInTheWindow) {
    for (const CharsetMessage& m : kCharsetMessages) {
        ScriptedAccess source(m.text);
        auto w = open(source, kMessageModeShow);
        EXPECT_EQ(shown(*w, kSubjectBox), m.subject) << m.label;
        EXPECT_EQ(shown(*w, kSenderBox).rfind(m.sender, 0), 0u) << m.label << ": " << shown(*w, kSenderBox);
        // A sender longer than the box shows from its start, the name first.
        EXPECT_EQ(w->child<QComboBox>(kSenderBox)->lineEdit()->cursorPosition(), 0) << m.label;
        EXPECT_EQ(shown(*w, kTextBox), std::string(m.body) + "\r\n") << m.label;
    }
}

TEST_F(Charsets, AReplyQuotesInTheOriginalsCharsetAndGoesAsUtf8OnlyWhenItMust) {
    struct Case {
        int message;            // in kCharsetMessages
        const char* quoted;     // the quote's first line
        const char* charset;    // the saved text part's label
    } cases[] = {
        {0, ">>Caff\xC3\xA8 a 1 \xE2\x82\xAC \xC5\x91 \xF0\x9F\x98\x80", "charset=UTF-8"},   // ő and 😀: no room in 1252
        {1, ">>Citt\xC3\xA0 e pi\xC3\xB9", "charset=windows-1252"},
        {4, ">>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "charset=UTF-8"},
    };
    for (const Case& c : cases) {
        const CharsetMessage& m = kCharsetMessages[c.message];
        ScriptedAccess source(m.text);
        auto w = open(source, kMessageModeReply);
        EXPECT_EQ(shown(*w, kSubjectBox), std::string("Re: ") + m.subject) << m.label;
        EXPECT_EQ(shown(*w, kTextBox).rfind(c.quoted, 0), 0u) << m.label << ": " << shown(*w, kTextBox);
        const Saved s = saveToFile(*w);
        EXPECT_NE(s.file.find(c.charset), std::string::npos) << m.label << "\n" << s.file;
        EXPECT_EQ(s.subject, std::string("Re: ") + m.subject) << m.label;
        EXPECT_EQ(s.text, shown(*w, kTextBox)) << m.label;
    }
}

TEST_F(Charsets, ForwardHeaderAndSavedMessageKeepEveryCharacter) {
    const CharsetMessage& koi8 = kCharsetMessages[4];
    ScriptedAccess source(koi8.text);
    auto w = open(source, kMessageModeShow);
    // The shown Shift_JIS or KOI8-R text saved as it stands comes back whole.
    EXPECT_EQ(saveToFile(*w).text, std::string(koi8.body) + "\r\n");
    w->command(kCmdForward);
    const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    ASSERT_TRUE(spinUntil([&] { return shown(*w, kTextBox).find("--- Messaggio originale ---") != std::string::npos; }));
    const std::string text = shown(*w, kTextBox);
    EXPECT_NE(text.find("Da: " + name + " <r@example.org>\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Oggetto: " + name + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("---------------------------\r\n" + name), std::string::npos) << text;
    EXPECT_NE(shown(*w, kSubjectBox).find(name), std::string::npos);
}

TEST_F(Charsets, TypedTextOutsideWindows1252IsKeptWhole) {
    MessageWindowParams p;
    p.provider = app.provider;
    OpenWindow w(app, p);
    const QString subject = QString::fromUtf8("Caff\xC3\xA8 \xE2\x82\xAC\xC5\x91");
    w.child<QLineEdit>(kSubjectBox)->setText(subject);
    w.child<QPlainTextEdit>(kTextBox)->setPlainText(subject);
    Saved s = saveToFile(w);
    EXPECT_NE(s.file.find("charset=UTF-8"), std::string::npos) << s.file;
    EXPECT_EQ(s.subject, subject.toStdString());
    EXPECT_EQ(s.text.rfind(subject.toStdString() + "\r\n", 0), 0u) << s.text;

    // Text that fits goes as before: Windows-1252, labelled.
    w.child<QLineEdit>(kSubjectBox)->setText(QString::fromUtf8("Caff\xC3\xA8 \xE2\x82\xAC"));
    w.child<QPlainTextEdit>(kTextBox)->setPlainText(QString::fromUtf8("Caff\xC3\xA8 \xE2\x82\xAC"));
    s = saveToFile(w);
    EXPECT_NE(s.file.find("charset=windows-1252"), std::string::npos) << s.file;
    EXPECT_NE(s.file.find("\r\n\r\nCaff\xE8 \x80"), std::string::npos);
    EXPECT_EQ(s.subject, "Caff\xC3\xA8 \xE2\x82\xAC");
}

TEST_F(Charsets, APrefilledRecipientShowsItsAccents) {
    MessageWindowParams p;
    p.provider = app.provider;
    OpenWindow w(app, p);
    auto prefill = std::make_unique<MessageWindowParams>();
    prefill->to = {String("Andr\xC3\xA9 \xC5\x90 <andre@example.org>")};   // as a mailto: link gives it, UTF-8
    w.w->post(kMsgPrefill, reinterpret_cast<uintptr_t>(prefill.release()), 0);
    // The row comes first, its texts after it: wait for the address.
    auto address = [&] {
        return w.child<QTreeView>(kRecipientList)->model()->index(0, 1).data().toString().toStdString();
    };
    ASSERT_TRUE(spinUntil([&] { return w.rows(kRecipientList).size() == 1 && !address().empty(); }));
    EXPECT_EQ(address(), "Andr\xC3\xA9 \xC5\x90 <andre@example.org>");
}

// Qt's own file dialog, as the program shows it (no picker of the test's):
// answered with `path` once it shows. The name it started on comes back in
// `preset` (the dialog's selection before the answer).
bool answerFileDialog(const QString& path, QString* preset = nullptr) {
    QFileDialog* dialog = nullptr;
    const bool shown = spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    });
    if (!shown) return false;
    if (preset) *preset = dialog->selectedFiles().value(0);
    // Typed into its name box, as the user would.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return false;
    edit->setText(path);
    QPointer<QFileDialog> answered(dialog);   // it deletes itself once closed
    static_cast<QDialog*>(dialog)->accept();   // QFileDialog::accept: the checks of a click on its button
    return spinUntil([&] { return !answered || !answered->isVisible(); });
}

// A file name is the file system's bytes (UTF-8 here), never program text:
// a file attached through the dialog goes whole and under its name, the
// message saved to and opened from a file so named, and the received
// attachment saved again under the name it came with.
TEST_F(Charsets, FileNamesWithAccentsCrossEveryFileDialog) {
    setFilePicker(nullptr);   // Qt's dialogs and their return path
    const std::string name = "Caff\xC3\xA8 \xC5\x91.txt", content = "riga uno\r\nriga due \xE8";
    const std::string attached = app.dir.file(name), saved = app.dir.file("Messaggio \xC3\xA8.eml");
    writeFile(attached, content);
    MessageWindowParams p;
    p.provider = app.provider;
    OpenWindow w(app, p);
    w.child<QLineEdit>(kSubjectBox)->setText("Allegato");
    auto cell = [&](int column) {
        return w.child<QTreeView>(kAttachmentList)->model()->index(0, column).data().toString().toStdString();
    };

    w.command(kCmdAttach);
    ASSERT_TRUE(answerFileDialog(QString::fromUtf8(attached)));
    ASSERT_TRUE(spinUntil([&] { return w.rows(kAttachmentList).size() == 1 && !cell(kAttachmentPathColumn).empty(); }));
    EXPECT_EQ(cell(kAttachmentSizeColumn), std::to_string(content.size()));
    EXPECT_EQ(cell(kAttachmentNameColumn), name);
    EXPECT_EQ(cell(kAttachmentPathColumn), attached);

    w.command(kCmdSaveToFile);
    ASSERT_TRUE(answerFileDialog(QString::fromUtf8(saved)));
    ASSERT_TRUE(progressEndsWith("Salvataggio eseguito"));
    const std::string file = readFile(saved);
    ASSERT_FALSE(file.empty());
    String source(file);
    StringStream in(source);
    Message m;
    m.reset();
    m.parseHeaders(in);
    ASSERT_TRUE(m.nextPart(in) && m.nextPart(in));
    EXPECT_EQ(displayText(m.part.fileName.view(), m.part.fileNameCharset.view()).str(), name);
    String body;
    StringStream sink(body);
    m.readBody(in, sink);
    EXPECT_EQ(body.str(), content);

    MessageWindowParams shown;
    shown.newMessage = false;
    OpenWindow r(app, shown);
    r.command(kCmdOpenFile);
    ASSERT_TRUE(answerFileDialog(QString::fromUtf8(saved)));
    auto* list = r.child<QTreeView>(kAttachmentList);
    ASSERT_TRUE(spinUntil([&] {
        return list->model()->rowCount() == 1 && !list->model()->index(0, kAttachmentPathColumn).data().toString().isEmpty() &&
               !progressDialog();
    }));
    EXPECT_EQ(list->model()->index(0, kAttachmentNameColumn).data().toString().toStdString(), name);
    list->setCurrentIndex(list->model()->index(0, 0));
    r.command(kCmdSaveAttachment);
    const std::string again = app.dir.file("copia " + name);
    QString preset;
    ASSERT_TRUE(answerFileDialog(QString::fromUtf8(again), &preset));
    EXPECT_TRUE(preset.endsWith(QString::fromUtf8("/" + name))) << preset.toStdString();
    EXPECT_TRUE(spinUntil([&] { return readFile(again) == content; }));
}

TEST(PrintPageText, CharactersBeyondAsciiBecomeReferences) {
    PrintFields f;
    f.sender = "Andr\xC3\xA9 <a@example.org>";
    f.subject = "\xE6\x97\xA5\xE6\x9C\xAC";
    f.text = "Caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::string page = printPage(f).str();
    EXPECT_NE(page.find("Andr&#233; &lt;a@example.org&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>&#26085;&#26412;</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("Caff&#232; &#8364; &#128512;<br>"), std::string::npos) << page;
    for (unsigned char c : page) EXPECT_LT(c, 0x80);
}

}  // namespace
