// The mailbox window over local folders, on real widgets: the listing, the
// preview boxes, the delete confirmations and the trash, find, the read
// mark folded back at close, the background jobs that close themselves.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include "engine/FolderAccess.h"
#include "ui/FileRunner.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/support/TempDir.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

namespace {

// Drives the mailbox window over three temporary local folders and checks what it shows, what is
// left on disk and what the shared FolderAccess counts afterwards. The fixture fills Arrivo with
// three messages and points access at it; a MailboxRun then opens the window, and the tests send
// it commands and poll until rows, log or preview catch up. Confirmations are answered through
// answerConfirm, plain message boxes by AnsweredBoxes, and a LoaderDouble records the messages
// that get opened. A message written after the listing needs a Refresh to appear.
std::string message(const std::string& subject, const std::string& date, const std::string& extra = "") {
    // The header list has no closing empty line, so extra can add further header lines; the "\r\n"
    // after it is what ends the header.
    return crlf({"From: Mario Rossi <mario@example.com>", "To: anna@example.com", "Subject: " + subject,
                 "Date: " + date}) +
           extra + "\r\nTesto di " + subject + "\r\n";
}

class FolderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        for (const char* name : {"Arrivo", "Archivio", "Cestino"}) {
            ::mkdir(dir.file(name).c_str(), 0700);
            auto* entry = new Mailbox;
            entry->setFolder(name, false);
            app.config.addMailbox(entry);
        }
        // Looked up after the loop has registered all three folders. Archivio is the main folder,
        // so it is what the folder combo starts on.
        inbox = app.config.findMailbox("Arrivo");
        app.config.mainFolder = app.config.findMailbox("Archivio");
        app.config.trashFolder = app.config.findMailbox("Cestino");
        // The dates deliberately disagree with the numbers: message 3 is the oldest and message 2
        // the newest, so sorting by date cannot be mistaken for the listing order.
        put("Arrivo", 1, message("Riunione", "Tue, 1 Dec 2026 10:00:00 +0100"));
        put("Arrivo", 2, message("RE: Riunione", "Wed, 2 Dec 2026 09:30:00 +0100"));
        put("Arrivo", 3, message("Preventivo", "Mon, 30 Nov 2026 08:15:00 +0100"));
        access.setUp(String(dir.path() + "/"), "Arrivo", true);
        access.setMailbox(inbox);
    }
    void put(const std::string& folder, int n, const std::string& text) {
        writeFile(dir.file(folder + "/" + std::to_string(n) + ".eml"), text);
    }
    // Counts the files named 1.eml to 19.eml; a higher number is not seen, so this does not suit
    // the test with thousands of messages.
    int files(const std::string& folder) {
        int n = 0;
        for (int i = 1; i < 20; ++i) n += fileExists(dir.file(folder + "/" + std::to_string(i) + ".eml"));
        return n;
    }

    // Declared before app, which is built from its path, and so destroyed after it.
    TempDir dir;
    TestApp app{dir.path()};
    // Points to the entry registered in app.config; set in SetUp.
    Mailbox* inbox = nullptr;
    FolderAccess access;
    AnsweredBoxes boxes;
};

TEST_F(FolderWindow, ListsEveryMessageWithItsColumnsAndTheFolderCombo) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    // The rows can be complete before the worker has logged its last line, so the end of the
    // listing is awaited separately.
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    EXPECT_EQ(run.widget()->windowTitle(), "Arrivo");
    EXPECT_EQ(run.column(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(run.column(1), (std::vector<std::string>{"Riunione", "RE: Riunione", "Preventivo"}));
    EXPECT_EQ(run.cell(0, 2), "Mario Rossi");
    EXPECT_EQ(run.cell(0, 3), "anna@example.com");
    EXPECT_EQ(run.cell(2, 4).size(), 16u);   // dd/mm/yyyy hh:mm in local time
    // The day and the hour are skipped because they depend on the time zone: 08:15 +0100 is 07:15
    // UTC, which eight hours further west is still 29 November. The month and the year hold
    // everywhere.
    EXPECT_EQ(run.cell(2, 4).substr(2, 8), "/11/2026");
    // The size column shows the bytes of the whole file, header included.
    EXPECT_EQ(std::stoi(run.cell(0, 5)), static_cast<int>(message("Riunione", "Tue, 1 Dec 2026 10:00:00 +0100").size()));
    auto* combo = childById<QComboBox>(run.widget(), MailboxControl::Folders);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "Archivio");   // the main folder
    EXPECT_TRUE(childById<QPushButton>(run.widget(), MailboxCommand::MoveTo)->isVisible());
    auto* body = childById<QCheckBox>(run.widget(), MailboxControl::WithBody);
    auto* header = childById<QCheckBox>(run.widget(), MailboxControl::WithHeader);
    EXPECT_TRUE(body->isChecked());
    EXPECT_FALSE(header->isChecked());
    EXPECT_EQ(run.log().rfind("Connessione...\nAutenticazione...\nConnesso.\nControlla giacenza... \nMessaggi: 3", 0), 0u);
}

// A listing bigger than one hand-over of the worker and one insertion of
// the log: every row in the folder's order, and the log with every header's
// line once, in order, between the listing's first and last line.
TEST_F(FolderWindow, ABigListingKeepsItsOrderInTheListAndInTheLog) {
    const int count = 2600;
    // Starts at 4 because SetUp has already written 1 to 3, whose subjects differ; with them the
    // folder holds 2600 messages.
    for (int n = 4; n <= count; ++n) put("Arrivo", n, message("Messaggio " + std::to_string(n), "Tue, 1 Dec 2026 10:00:00 +0100"));
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(count));
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    std::vector<std::string> numbers = run.column(0);
    for (int r = 0; r < count; ++r) ASSERT_EQ(numbers[static_cast<size_t>(r)], std::to_string(r + 1));
    EXPECT_EQ(run.cell(count - 1, 1), "Messaggio " + std::to_string(count));
    // The expected log is built as one unbroken block, so a single search fails if a line inside
    // it is missing, doubled, swapped or mixed with another.
    std::string expected = "Recupero intestazioni...\n";
    for (int n = 1; n <= count; ++n) expected += "Intestazione msg " + std::to_string(n) + "\n";
    expected += "Fine controllo.";
    const std::string log = run.log();
    EXPECT_NE(log.find(expected), std::string::npos) << log.substr(0, 400);
}

TEST_F(FolderWindow, PreviewFollowsTheBoxesAndTheSelection) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    run.select({2});
    ASSERT_TRUE(run.waitPreview("Testo di Preventivo"));
    // The search from position 0 is a prefix test: the summary has to open the preview, with an
    // empty line between it and the body.
    EXPECT_EQ(run.preview().rfind("Oggetto:\tPreventivo\nA:\tanna@example.com\n\n", 0), 0u) << run.preview();

    // Both boxes off: the window's own notice, nothing asked of the worker.
    auto* body = childById<QCheckBox>(run.widget(), MailboxControl::WithBody);
    body->click();
    ASSERT_TRUE(run.waitPreview("--- Anteprima disabilitata ---"));
    run.select({0});
    // Something that must not happen cannot be polled for, so the loop runs for a while to give a
    // wrong preview the time to show up.
    spinFor(200);
    EXPECT_EQ(run.preview(), "--- Anteprima disabilitata ---");
    EXPECT_EQ(run.log().find("Anteprima msg 1"), std::string::npos);

    // Only "Dettagli": summary and raw header, no body.
    childById<QCheckBox>(run.widget(), MailboxControl::WithHeader)->click();
    // The summary has no Date line, so finding one proves that the raw header is shown.
    ASSERT_TRUE(run.waitPreview("Date: Tue, 1 Dec 2026"));
    EXPECT_EQ(run.preview().find("Testo di"), std::string::npos);

    // Two selected rows replace the preview with a notice of their own, although the header box is
    // still ticked.
    run.select({0, 1});
    ASSERT_TRUE(run.waitPreview("--- Anteprima disabilitata per selezione multipla ---"));
}

TEST_F(FolderWindow, DeleteAsksOnceForOneRowOrManyAndMovesToTheTrashByDefault) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    // One row, the last: into the trash (checked by default for a folder),
    // and the row before it becomes selected.
    run.select({2});
    run.command(MailboxCommand::Delete);
    // Filled in by answerConfirm with what the dialog showed, and reused for the later dialogs of
    // this test.
    Confirmation seen;
    ASSERT_TRUE(answerConfirm(seen, true));
    EXPECT_EQ(seen.text, "Eliminare il messaggio selezionato?");
    EXPECT_TRUE(seen.boxVisible);
    EXPECT_TRUE(seen.boxChecked);
    EXPECT_EQ(seen.boxText, "Sposta nel &cestino");
    ASSERT_TRUE(run.waitRows(2));
    // With row 2 gone the list ends at row 1, and the selection falls back to it.
    EXPECT_TRUE(spinUntil([&] { return run.selectedRows() == std::vector<int>{1}; }));
    EXPECT_EQ(files("Cestino"), 1);
    EXPECT_EQ(files("Arrivo"), 2);

    // Two rows, box unticked: deleted for good.
    run.select({0, 1});
    run.command(MailboxCommand::Delete);
    // The last argument sets the check box before the answer, here to unticked; without it the box
    // stays as the dialog offered it.
    ASSERT_TRUE(answerConfirm(seen, true, 0));
    EXPECT_EQ(seen.text, "Hai selezionato 2 messaggi. Sicuro di volerli eliminare tutti?");
    ASSERT_TRUE(run.waitRows(0));
    EXPECT_EQ(files("Arrivo"), 0);
    // Still the one message from the first deletion: these two did not pass through the trash.
    EXPECT_EQ(files("Cestino"), 1);

    // Cancel leaves everything as it was.
    put("Arrivo", 4, message("Ultimo", "Tue, 1 Dec 2026 10:00:00 +0100"));
    // The window was listed before this file existed, so the row appears after a Refresh.
    run.command(MailboxCommand::Refresh);
    ASSERT_TRUE(run.waitRows(1));
    run.select({0});
    run.command(MailboxCommand::Delete);
    ASSERT_TRUE(answerConfirm(seen, false));
    spinFor(200);
    EXPECT_EQ(run.rowCount(), 1);
    EXPECT_EQ(files("Arrivo"), 1);
}

TEST_F(FolderWindow, FindWrapsAfterItsLastHitAndSaysWhenItEnds) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    // A null text is for FindNext, which repeats the last search and opens no prompt to type into.
    auto find = [&](int command, const char* text) {
        run.command(command);
        if (text) {
            QWidget* w = waitForWindow("Richiesta");
            ASSERT_NE(w, nullptr);
            auto* edit = w->findChild<QLineEdit*>();
            edit->setText(text);
            QTest::keyClick(edit, Qt::Key_Return);
        }
    };
    // The lower-case text matches "Riunione" in row 0 and "RE: Riunione" in row 1, and not
    // "Preventivo", so the third search is the one that runs out of hits.
    find(MailboxCommand::Find, "riunione");
    ASSERT_TRUE(spinUntil([&] { return run.selectedRows() == std::vector<int>{0}; }));
    find(MailboxCommand::FindNext, nullptr);
    ASSERT_TRUE(spinUntil([&] { return run.selectedRows() == std::vector<int>{1}; }));
    find(MailboxCommand::FindNext, nullptr);
    ASSERT_TRUE(spinUntil([&] { return boxes.seen().size() == 1; }));
    EXPECT_EQ(boxes.texts[0], "Ricerca terminata.");
    EXPECT_EQ(boxes.captions[0], "Ricerca");
    // After the end, F3 starts again from the first row.
    find(MailboxCommand::FindNext, nullptr);
    ASSERT_TRUE(spinUntil([&] { return run.selectedRows() == std::vector<int>{0}; }));
}

TEST_F(FolderWindow, SortingByEachColumnAndBack) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    QHeaderView* header = run.listView()->header();
    // Clicks five pixels inside the left edge of the section. The position is asked of the header
    // at each click, so it follows the current column layout.
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // The first click sorts upwards: 30 November, 1 December, 2 December, which are messages 3, 1
    // and 2.
    click(MailboxColumn::Date);
    ASSERT_TRUE(spinUntil([&] { return run.column(0) == std::vector<std::string>{"3", "1", "2"}; }));
    click(MailboxColumn::Date);   // again: newest first
    ASSERT_TRUE(spinUntil([&] { return run.column(0) == std::vector<std::string>{"2", "1", "3"}; }));
    // The answer prefix does not count in the order. Compared as plain text, "RE: Riunione" would
    // come before "Riunione" and the result would be 3, 2, 1. The change of column also starts
    // upwards again, although Date was left downwards.
    click(MailboxColumn::Subject);   // the original before its answer
    ASSERT_TRUE(spinUntil([&] { return run.column(0) == std::vector<std::string>{"3", "1", "2"}; }));
    click(MailboxColumn::Number);
    ASSERT_TRUE(spinUntil([&] { return run.column(0) == std::vector<std::string>{"1", "2", "3"}; }));
}

TEST_F(FolderWindow, MarkReadClosesTheWindowAndLeavesNoNewMessages) {
    inbox->lastTotal = 3;
    access.loadCounts();
    access.setNewCount(2);
    {
        MailboxRun run(app, access);
        ASSERT_TRUE(run.waitRows(3));
        run.command(MailboxCommand::MarkRead);
        ASSERT_TRUE(run.waitEnded());
    }
    // The count is checked in both places that hold it, the session's access and the configured
    // mailbox entry.
    EXPECT_EQ(access.newCount(), 0);
    EXPECT_EQ(inbox->newCount(), 0);
    // At least one request to redraw the mailbox's row must have reached the main window; more
    // than one is accepted.
    EXPECT_GE(app.main.countOf(kRedrawMailboxRow), 1u);
    EXPECT_FALSE(access.isConnected());
}

TEST_F(FolderWindow, TheReadMarkIsFoldedIntoTheNewCountAtClose) {
    // Three messages, all new; previewing message 2 leaves only 3 new.
    inbox->lastTotal = 3;
    access.loadCounts();
    access.setNewCount(3);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    // Row 1 is message 2. The read mark covers the numbers up to it, so message 1 stops being new
    // although it was never previewed: 3 - 2 leaves 1.
    run.select({1});
    ASSERT_TRUE(run.waitPreview("Testo di RE: Riunione"));
    // The new count is checked after Close and the end of the session, which is when the mark is
    // folded in.
    run.command(MailboxCommand::Close);
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(access.newCount(), 1);
    EXPECT_EQ(access.lastCount(), 3);
}

// Message numbers stay as they were until the session ends: a message
// deleted at or below the read mark is not one of those above it.
TEST_F(FolderWindow, DeletingAtOrBelowTheReadMarkKeepsTheMessagesAboveItNew) {
    struct Case {
        int previewed;              // row (= message number - 1)
        std::vector<int> deleted;   // rows
        int32_t newAfter;
    };
    // Each case previews message 2, which puts the mark at 2. In the first, message 1 is deleted
    // and two messages remain; subtracting the mark from that total would give 2 - 2 = 0, yet
    // message 3 is still new, so the right answer is 1. In the last, message 3 itself goes and
    // nothing above the mark is left.
    const Case cases[] = {
        {1, {0}, 1},      // below the mark: message 3 is still new
        {1, {1}, 1},      // the mark's own message
        {1, {2}, 0},      // above it: nothing new is left
    };
    const char* subjects[] = {"Riunione", "RE: Riunione", "Preventivo"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "previewed " << c.previewed << ", deleted " << c.deleted.size());
        // The previous case has deleted one of the files, so all three are written again, and the
        // counts are set back, before the next window opens.
        for (int n = 1; n <= 3; ++n) put("Arrivo", n, message(subjects[n - 1], "Tue, 1 Dec 2026 10:00:00 +0100"));
        inbox->lastTotal = 3;
        access.loadCounts();
        access.setNewCount(3);
        MailboxRun run(app, access);
        ASSERT_TRUE(run.waitRows(3));
        ASSERT_TRUE(run.waitLog("Fine controllo."));
        run.select({c.previewed});
        ASSERT_TRUE(run.waitPreview(std::string("Testo di ") + subjects[c.previewed]));
        // No preview of the rows chosen for deleting: they stay unread.
        childById<QCheckBox>(run.widget(), MailboxControl::WithBody)->click();
        // The notice shows that the box has taken effect. Selecting the rows earlier could preview
        // one of them and move the mark.
        ASSERT_TRUE(run.waitPreview("--- Anteprima disabilitata ---"));
        run.select(c.deleted);
        run.command(MailboxCommand::Delete);
        Confirmation seen;
        // Unticked, so the messages are deleted outright and do not collect in Cestino from case
        // to case.
        ASSERT_TRUE(answerConfirm(seen, true, 0));
        ASSERT_TRUE(run.waitRows(3 - static_cast<int>(c.deleted.size())));
        run.command(MailboxCommand::Close);
        ASSERT_TRUE(run.waitEnded());
        EXPECT_EQ(access.lastCount(), 3 - static_cast<int32_t>(c.deleted.size()));
        EXPECT_EQ(access.newCount(), c.newAfter);
    }
}

TEST_F(FolderWindow, BackgroundEmptyMovesEverythingToTheTrashAndEndsHidden) {
    // False opens the window hidden. The job starts by itself and closes the window when done, so
    // no command is sent and the end is the thing to wait for.
    MailboxRun run(app, access, MailboxOpenKind::Empty, false);
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(files("Arrivo"), 0);
    EXPECT_EQ(files("Cestino"), 0);   // the background empty deletes, without asking
    EXPECT_FALSE(access.isConnected());
}

TEST_F(FolderWindow, OpeningLendsTheFolderFileAndGivesTheFileName) {
    LoaderDouble loader;
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    run.select({2});
    run.command(MailboxCommand::Open);
    // The argument is a running total of opened messages, so it grows by one with each command
    // below, while at() counts from 0.
    ASSERT_TRUE(loader.waitDone(1));
    LoaderDouble::Opened opened = loader.at(0);
    EXPECT_EQ(opened.mode, kMessageModeShow);
    EXPECT_EQ(opened.sourceFolder, "Arrivo");
    EXPECT_EQ(opened.sourceFile, "3.eml");
    // The loader gets the complete text of the file, header and body.
    EXPECT_EQ(opened.text, message("Preventivo", "Mon, 30 Nov 2026 08:15:00 +0100"));
    // The reply asks nothing for a short message with one recipient.
    run.command(MailboxCommand::Reply);
    ASSERT_TRUE(loader.waitDone(2));
    EXPECT_EQ(loader.at(1).mode, kMessageModeReply);
    // Forwarding.
    run.command(MailboxCommand::Forward);
    ASSERT_TRUE(loader.waitDone(3));
    EXPECT_EQ(loader.at(2).mode, kMessageModeForward);
    EXPECT_EQ(loader.at(2).text, opened.text);
}

TEST_F(FolderWindow, ReplyQuestionsChooseTheKindAndALongMessageMayOpenAsPreview) {
    // These three calls overwrite the messages written by SetUp. The Reply-To name joins two
    // encoded words in different charsets, and the space between the two names comes from the
    // underscore in the second word.
    put("Arrivo", 1, crlf({"From: =?ISO-8859-1?Q?Nicol=F2?= <mario@example.com>",
                           "Reply-To: =?KOI8-R?B?89DJ08/L?= =?UTF-8?Q?_Citt=C3=A0?= <lista@example.com>",
                           "To: anna@example.com", "Subject: Con risposta altrove", ""}) + "Testo\r\n");
    // The Reply-To differs from the sender in the case of the domain alone, which must not count
    // as another address.
    put("Arrivo", 2, crlf({"From: Mario <mario@example.com>", "Reply-To: mario@EXAMPLE.com",
                           "To: anna@example.com, bruno@example.com", "Subject: A due", ""}) + "Testo\r\n");
    std::string longBody;
    // Numbered lines, 0 to 399, let the checks below tell where a shortened text stops.
    for (int i = 0; i < 400; ++i) longBody += "riga lunga " + std::to_string(i) + "\r\n";
    put("Arrivo", 3, crlf({"From: Mario <mario@example.com>", "To: anna@example.com", "Subject: Lungo", ""}) + longBody);
    LoaderDouble loader;
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));

    // A Reply-To elsewhere: asked with both names decoded, ticked → to the
    // Reply-To address.
    run.select({0});
    run.command(MailboxCommand::Reply);
    Confirmation seen;
    // The box is left as offered, ticked, and that is what turns the reply into one to the
    // Reply-To address.
    ASSERT_TRUE(answerConfirm(seen, true));
    EXPECT_EQ(seen.textUtf8, "Il mittente e' Nicol\xC3\xB2 <mario@example.com>. Rispondere?");
    EXPECT_EQ(seen.boxTextUtf8, "&Rispondere a \xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA Citt\xC3\xA0 <lista@example.com>.");
    EXPECT_TRUE(seen.boxChecked);
    ASSERT_TRUE(loader.waitDone(1));
    EXPECT_EQ(loader.at(0).mode, kMessageModeReplyTo);

    // Two recipients: the warning; the same address in another case is no Reply-To.
    run.select({1});
    run.command(MailboxCommand::Reply);
    ASSERT_TRUE(loader.waitDone(2));
    EXPECT_EQ(loader.at(1).mode, kMessageModeReply);
    // One box so far: the question about the first message was a confirmation and is not recorded
    // here.
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Stai rispondendo alla persona e non a tutti i destinatari.\n\nContinuare?");

    // Reply to all of a long message, opened as a preview: header and 200 lines.
    run.select({2});
    run.command(MailboxCommand::ReplyAll);
    // The 1 ticks the box, choosing the shortened preview over the full message.
    ASSERT_TRUE(answerConfirm(seen, true, 1));
    EXPECT_EQ(seen.text, "Il messaggio e' lungo o contiene allegati. Aprire?");
    EXPECT_EQ(seen.boxText, "&Leggere anteprima");
    ASSERT_TRUE(loader.waitDone(3));
    EXPECT_EQ(loader.at(2).mode, kMessageModeReplyAll);
    EXPECT_EQ(boxes.seen().at(1), "Stai rispondendo a tutti i destinatari.\n\nContinuare?");
    EXPECT_NE(loader.at(2).text.find("riga lunga 150\r\n"), std::string::npos);
    EXPECT_EQ(loader.at(2).text.find("riga lunga 200"), std::string::npos);   // not the whole message

    // Answered No, the reply is not opened.
    boxes.answer = IDNO;
    run.select({1});
    run.command(MailboxCommand::Reply);
    // Two boxes were recorded before this one. The wait after it gives a wrongly opened reply time
    // to arrive before the loader's count is checked.
    ASSERT_TRUE(spinUntil([&] { return boxes.seen().size() == 3; }));
    spinFor(200);
    EXPECT_EQ(loader.count(), 3u);
}

TEST_F(FolderWindow, CopyAllKeepsTheWindowAndMoveAllClosesIt) {
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    run.command(MailboxCommand::CopyAll);   // into the combo's folder, the main one
    // The log line of the last message shows that the whole copy is done, so the files can be
    // counted.
    ASSERT_TRUE(run.waitLog("Copia msg 3\nOK"));
    EXPECT_EQ(files("Archivio"), 3);
    EXPECT_EQ(files("Arrivo"), 3);
    EXPECT_FALSE(run.ended());
    run.command(MailboxCommand::MoveAll);
    ASSERT_TRUE(run.waitEnded());
    // Three copies and three moved messages: the moved ones get names of their own and do not
    // overwrite the copies.
    EXPECT_EQ(files("Archivio"), 6);
    EXPECT_EQ(files("Arrivo"), 0);
}

TEST_F(FolderWindow, OpenExternallyWarnsThenHandsTheFileToTheDesktop) {
    // Stands in for the desktop's opener: it writes its first argument, the path it was given,
    // into a file the test can read.
    std::string script = dir.file("opener.sh");
    // Written aside and then renamed, so the test never reads it half made.
    writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > " + dir.file("opened.part") + " && mv " +
                          dir.file("opened.part") + " " + dir.file("opened") + "\n");
    ::chmod(script.c_str(), 0700);
    setFileOpener(String(script));
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    run.select({1});
    boxes.answer = IDNO;
    run.command(MailboxCommand::OpenExternally);
    ASSERT_TRUE(spinUntil([&] { return boxes.seen().size() == 1; }));
    // The box text is in a single-byte charset, where F2 is the accented o; it is not UTF-8.
    EXPECT_EQ(boxes.texts[0], "L'apertura del messaggio pu\xF2 causare un'infezione da virus. Continuare?");
    spinFor(200);
    EXPECT_FALSE(fileExists(dir.file("opened")));
    boxes.answer = IDYES;
    run.command(MailboxCommand::OpenExternally);
    ASSERT_TRUE(spinUntil([&] { return fileExists(dir.file("opened")); }));
    // The opener receives the path of the message in its folder, not of a temporary copy.
    EXPECT_EQ(readFile(dir.file("opened")), dir.file("Arrivo/2.eml"));
    // The opener outlives this test's window, so the usual one is put back before the script's
    // directory is removed.
    setFileOpener("xdg-open");
}

// A loopback port nobody listens on.
int closedPort() {
    // The port is left at 0 in the zeroed address, so bind picks a free one and getsockname reads
    // it back. The socket never listens and is closed, so a connection to that port is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST_F(FolderWindow, AFailedBackgroundSendShowsTheHiddenWindowAndLosesNothing) {
    auto* provider = new Provider;
    provider->setProviderName("Spento");
    provider->smtp.active = true;
    provider->smtp.host = "127.0.0.1";
    provider->smtp.port = closedPort();
    app.config.addProvider(provider);
    app.config.defaultMailProvider = provider;
    // The listed folder doubles as the outbox, so its three messages are what the send job tries
    // to deliver.
    app.config.outboxFolder = inbox;
    app.config.sentFolder = app.config.findMailbox("Archivio");
    MailboxRun run(app, access, MailboxOpenKind::Send, false);
    // The window starts hidden, so its becoming visible is the sign of the failure. The connection
    // attempt has to end first, hence the longer limit.
    ASSERT_TRUE(spinUntil([&] { return run.visible(); }, 20000));
    EXPECT_FALSE(run.ended());
    // All three messages stay in the outbox and none is filed as sent.
    EXPECT_EQ(files("Arrivo"), 3);
    EXPECT_EQ(files("Archivio"), 0);
    // The user reads the log and closes: now the window goes.
    run.command(MailboxCommand::Close);
    ASSERT_TRUE(run.waitEnded());
}

TEST_F(FolderWindow, AMailboxAskedForByTheMainWindowComesForward) {
    MailboxRun run(app, access, MailboxOpenKind::Open, false);
    ASSERT_TRUE(run.waitRows(3));
    EXPECT_FALSE(run.visible());
    // A second access object makes the notification name a different mailbox; the window has to
    // compare it with its own before coming forward.
    FolderAccess other;
    app.registry.notify(1, &other);   // another mailbox's: not this window
    // Gives a wrongly delivered request time to show the window before the check.
    spinFor(100);
    EXPECT_FALSE(run.visible());
    app.registry.notify(1, &access);
    ASSERT_TRUE(spinUntil([&] { return run.visible(); }));
}

}  // namespace
