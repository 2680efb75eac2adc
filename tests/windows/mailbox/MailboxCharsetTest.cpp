// The mailbox window shows each message's text in its own charset: the
// Oggetto and Mittente cells and the preview, on real widgets over a folder;
// find and the column sort fold case in any script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "engine/FolderAccess.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/mail/PythonOracle.h"
#include "tests/support/TempDir.h"
#include "tests/windows/CharsetMessages.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

namespace {

// Writes messages as numbered .eml files into a temporary Arrivo folder, opens the mailbox window
// over them and compares the decoded text in its cells and preview with the expected UTF-8. The
// fixture prepares the folder, the configuration and the FolderAccess; a MailboxRun built in the
// test then lists what is on disk, so put() has to come before it. Previews and selections arrive
// later than the action that asks for them, so the tests poll for them.
class CharsetWindow : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        ::mkdir(dir.file("Arrivo").c_str(), 0700);
        auto* entry = new Mailbox;
        entry->setFolder("Arrivo", false);
        app.config.addMailbox(entry);
        app.config.mainFolder = entry;
        access.setUp(String(dir.path() + "/"), "Arrivo", true);
        access.setMailbox(entry);
    }
    void put(int n, const std::string& text) { writeFile(dir.file("Arrivo/" + std::to_string(n) + ".eml"), text); }
    std::string cell(MailboxRun& run, int row, int column) {
        return run.listView()->model()->index(row, column).data().toString().toStdString();
    }
    // Gives an empty string when the preview control is not found, so a polling caller keeps
    // waiting instead of dereferencing null.
    std::string preview(MailboxRun& run) {
        auto* e = childById<QPlainTextEdit>(run.widget(), MailboxControl::Preview);
        return e ? e->toPlainText().toStdString() : std::string();
    }

    // Must stay above app, whose initializer takes the directory's path.
    TempDir dir;
    TestApp app{dir.path()};
    FolderAccess access;
    AnsweredBoxes boxes;
};

TEST_F(CharsetWindow, ListAndPreviewShowEveryCharsetAsWritten) {
    const int n = static_cast<int>(std::size(kCharsetMessages));
    // Message i goes into file i + 1, so table entry i is expected in row i.
    for (int i = 0; i < n; ++i) put(i + 1, kCharsetMessages[i].text);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(n));
    for (int i = 0; i < n; ++i) {
        const CharsetMessage& m = kCharsetMessages[i];
        EXPECT_EQ(cell(run, i, MailboxColumn::Subject), m.subject) << m.label;
        EXPECT_EQ(cell(run, i, MailboxColumn::Sender), m.sender) << m.label;
        run.select({i});
        const std::string line = std::string("Oggetto:\t") + m.subject + "\n";
        // Both the subject line at the very start and the body are awaited, so the preview of the
        // row selected before cannot pass for this one.
        ASSERT_TRUE(spinUntil([&] {
            const std::string p = preview(run);
            return p.rfind(line, 0) == 0 && p.find(m.body) != std::string::npos;
        })) << m.label << ": " << preview(run);
        if (!m.pythonAgrees) continue;
        const std::vector<std::string> python = pythonDecoded(dir.file("Arrivo/" + std::to_string(i + 1) + ".eml"));
        ASSERT_EQ(python.size(), 3u) << "python3 could not read " << m.label;
        EXPECT_EQ(cell(run, i, MailboxColumn::Subject), python[0]) << m.label;
        // Sender and body are compared as prefixes, since the oracle's text may go on after the
        // expected part.
        EXPECT_EQ(python[1].rfind(m.sender, 0), 0u) << m.label << ": " << python[1];
        EXPECT_EQ(python[2].rfind(m.body, 0), 0u) << m.label;
    }
}

TEST_F(CharsetWindow, FindAndSortFoldCaseInEveryScript) {
    auto mail = [](const std::string& subject) {
        return crlf({"From: a@example.org", "To: b@example.org", "Subject: " + subject,
                     "Content-Type: text/plain; charset=UTF-8", ""}) + "x\r\n";
    };
    // The first and third subjects are raw UTF-8 bytes in the header, the second is an encoded
    // word.
    put(1, mail("\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91"));   // ΑΘΗΝΑ
    put(2, mail("=?UTF-8?Q?CAFF=C3=88_al_bar?="));            // CAFFÈ al bar
    put(3, mail("\xCE\xB1\xCE\xB2\xCE\xB3"));                  // αβγ
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));

    // Typed in lower case, with a letter 1252 upper-cases differently.
    run.command(MailboxCommand::Find);
    QWidget* w = waitForWindow("Richiesta");
    ASSERT_NE(w, nullptr);
    auto* edit = w->findChild<QLineEdit*>();
    edit->setText(QString::fromUtf8("caff\xC3\xA8"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return run.selectedRows() == std::vector<int>{1}; }));

    // Greek capitals sort with their small letters: αβγ before ΑΘΗΝΑ.
    QHeaderView* header = run.listView()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(MailboxColumn::Subject) + 5, header->height() / 2));
    // Latin comes before Greek, then beta before theta once case is folded: 2, 3, 1. Comparing raw
    // bytes would put the capital alpha (CE 91) before the small one (CE B1) and give 2, 1, 3.
    ASSERT_TRUE(spinUntil([&] { return run.column(0) == std::vector<std::string>{"2", "3", "1"}; }))
        << run.column(0)[0] << run.column(0)[1] << run.column(0)[2];
}

}  // namespace
