// The session worker's commands one by one against local folders, with the
// exact log lines. Commands run on the test thread through execute, as the
// worker's loop runs them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include "config/Mailbox.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "mail/HtmlText.h"
#include "platform/SystemError.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture with a fresh temporary directory for each test: Arrivo holds three messages and is what
// the access reads, Archivio starts empty and is the usual target of copies. Commands go through
// run, which returns when the command has finished, so the log, the window's records and the files
// can be checked straight after it without waiting.
class FolderWorker : public ::testing::Test {
protected:
    void SetUp() override {
        root = String(dir.path() + "/");
        ::mkdir(dir.file("Arrivo").c_str(), 0700);
        ::mkdir(dir.file("Archivio").c_str(), 0700);
        // A message number is a position in the listing, not the number in the file name. Here the
        // two agree, until a file drops out: without 2.eml, message 2 is 3.eml.
        writeFile(dir.file("Arrivo/1.eml"), kPlain);
        writeFile(dir.file("Arrivo/2.eml"), kMultipart);
        writeFile(dir.file("Arrivo/3.eml"), kHtml);
        source.setFolder("Arrivo", true);
        archive.setFolder("Archivio", false);
        access.setUp(root, "Arrivo", true);
        // The mailbox is where a check also leaves its totals, so the tests read lastTotal and
        // newCount from source as well as from the access.
        access.setMailbox(&source);
    }

    // For commands that carry an object, lParam is its address from handOver. The worker then owns
    // it, so a test must not touch or reuse the object after the call.
    void run(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0) { checker.execute(id, wParam, lParam); }
    // Taking the log also empties it, so an expectation covers just the lines written since the
    // previous call. A test that doesn't care about some lines still has to take them.
    Lines log() { return window.takeLog(); }
    void connected() {
        run(MailCommand::Connect);
        // A failed ASSERT in a helper returns from the helper, not from the test, so the test body
        // goes on and its own expectations fail too.
        ASSERT_TRUE(access.isConnected());
        log();
    }
    // The result is a raw pointer that the caller must wrap and hand over at once. The size of
    // 1000 is nominal: a message of more than 200,000 bytes is still copied whole with it. For a
    // single copy the number in wParam picks the message, while CopyMany reads messageNumber from
    // its jobs.
    MessageJob* job(int32_t n, Mailbox* target) {
        MessageJob* j = new MessageJob;
        j->messageNumber = n;
        j->targetFolder = target;
        j->size = 1000;
        return j;
    }

    TempDir dir;
    String root;
    Mailbox source, archive;
    FolderAccess access;
    RecordingWindow window;
    // Declared last because it holds pointers to access and window: members are destroyed in
    // reverse order, so the worker goes before what it uses. Its path also needs dir to be built
    // already.
    MailChecker checker{&access, &window, nullptr, String(dir.path() + "/")};
};

// A file that cannot be read is left out of the check with a log line; the
// messages after it are listed all the same.
TEST_F(FolderWorker, AnUnreadableFileIsLeftOutOfTheCheck) {
    writeFile(dir.file("Arrivo/4.eml"), kPlain);
    ::chmod(dir.file("Arrivo/2.eml").c_str(), 0);
    // Root can open a file of mode 0 all the same, which would make 2.eml readable and the test
    // pointless. The guard has to stay alive for both checks.
    NoFileOverride asTheUser;
    connected();
    run(MailCommand::Check);
    // The total counts the files found, so the unreadable one is among the 4. With no new messages
    // the headers are not fetched, and the bad file goes unnoticed in this round.
    EXPECT_EQ(log(), Lines({"Controlla giacenza... ", "Messaggi: 4", "Nuovi: 0", "Fine controllo."}));
    // The previous check left a last count of 4, so the next one finds 4 + 4 - 4 = 4 new messages
    // and goes through the headers of the whole folder.
    access.setNewCount(4);
    run(MailCommand::Check);
    // The failure is logged where 2.eml would have come and uses up no number, so the file after
    // it becomes message 2. The total and the new count, printed earlier, still say 4.
    EXPECT_EQ(log(), Lines({"Controlla giacenza... ", "Messaggi: 4", "Nuovi: 4", "Recupero intestazioni...",
                            "Intestazione msg 1",
                            "File illeggibile, non elencato: 2.eml (" + systemErrorText(EACCES).str() + ")",
                            "Intestazione msg 2", "Intestazione msg 3", "Fine controllo."}));
    ASSERT_EQ(window.headers.size(), 3u);
    EXPECT_EQ(window.headerNumbers, std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(window.headers[1]->subject, "Html");
    // The gap is closed in the access too, not just in the window: a later command for message 2
    // works on 3.eml. Names count from 1, the headers vector from 0.
    EXPECT_EQ(access.messageName(2), "3.eml");
}

TEST_F(FolderWorker, ConnectAndCheckListEveryMessageFile) {
    access.setUp(root, "Nuova", true);   // a folder whose directory is still missing
    run(MailCommand::Connect);
    EXPECT_EQ(log(), Lines({"Connessione...", "Autenticazione...", "Connesso."}));
    // Connecting creates the missing directory. A copy doesn't do that for its target, as the test
    // with Inesistente shows.
    EXPECT_TRUE(fileExists(dir.file("Nuova")));
    run(MailCommand::Connect);   // already connected: nothing
    EXPECT_EQ(log(), Lines());

    // The access is still connected to Nuova here. The next Connect must read the listing of
    // Arrivo, or the check would find no messages.
    access.setUp(root, "Arrivo", true);
    access.setMailbox(&source);
    run(MailCommand::Connect);
    log();
    access.setNewCount(2);   // first check: the stored new count stands
    run(MailCommand::Check);
    EXPECT_EQ(log(), Lines({"Controlla giacenza... ", "Messaggi: 3", "Nuovi: 2", "Recupero intestazioni...",
                            "Intestazione msg 1", "Intestazione msg 2", "Intestazione msg 3", "Fine controllo."}));
    EXPECT_EQ(window.checkCount, 3);
    // Three connects and one check so far have emptied the window's list once in all.
    EXPECT_EQ(window.listClears, 1);
    EXPECT_EQ(source.lastTotal, 3);
    EXPECT_EQ(source.newCount(), 2);
    ASSERT_EQ(window.headers.size(), 3u);
    EXPECT_EQ(window.headerNumbers, std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(window.headers[0]->subject, "Primo");
    // The header keeps four recipients, while the preview of the same message names three and ends
    // with "(altri)".
    EXPECT_EQ(window.headers[0]->recipients.count(), 4);
    EXPECT_EQ(window.headers[0]->size, static_cast<int64_t>(kPlain.size()));
    EXPECT_EQ(window.headers[2]->newsgroups, "local.test");

    // A message more since the last check: 3 + 2 - 3 ... plus one.
    writeFile(dir.file("Arrivo/4.eml"), kPlain);
    // The listing is taken at connect time, so a new file is seen after a disconnect and another
    // connect. A second Check alone would still count 3.
    run(MailCommand::Disconnect);
    EXPECT_EQ(log(), Lines({"Disconnessione...", "Disconnesso."}));
    run(MailCommand::Connect);
    log();
    run(MailCommand::Check);
    Lines lines = log();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Messaggi: 4");
    // New count = total now + new count before - total before: 4 + 2 - 3 = 3. The two messages not
    // yet read stay new and the added one joins them.
    EXPECT_EQ(lines[2], "Nuovi: 3");
    EXPECT_EQ(window.checkCount, 4);
}

TEST_F(FolderWorker, ConnectFailureAndCommandsWithoutConnection) {
    // A plain file stands where the root directory should be, so making Posta below it fails with
    // ENOTDIR. The failure comes before the log-in step, which is why "Autenticazione..." is
    // missing from the log.
    writeFile(dir.file("Blocco"), "not a directory");
    access.setUp(String(dir.file("Blocco") + "/"), "Posta", true);
    run(MailCommand::Connect);
    EXPECT_EQ(log(), Lines({"Connessione...", systemErrorText(ENOTDIR).str()}));
    EXPECT_FALSE(access.isConnected());
    // Commands that need a connection do nothing, and still free what they carry.
    run(MailCommand::Check);
    run(MailCommand::Preview, 1, PreviewFlags::WithBody);
    // handOver gives up the unique_ptr, so from here on nobody but the worker can free the job,
    // even when it refuses the command. The three commands below carry a single job, an array and
    // an open request, and CommandObjectType names the type that goes with each command.
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job(1, &archive))));
    run(MailCommand::Send, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Send>>(new MessageJob[1])));
    run(MailCommand::OpenAs, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::OpenAs>>(new OpenRequest)));
    run(MailCommand::Disconnect);
    EXPECT_EQ(log(), Lines());
    EXPECT_EQ(window.listClears, 0);
}

TEST_F(FolderWorker, PreviewWithAndWithoutBodyAndRawHeader) {
    connected();
    // Adding 4 keeps the last header line's CRLF and the empty line after it, since the raw header
    // in a preview is followed by the body.
    std::string plainHeader = kPlain.substr(0, kPlain.find("\r\n\r\n") + 4);
    std::string summary = "Oggetto:\tPrimo\r\nA:\tAnna, bruno@example.com, carla@example.com... (altri)\r\n\r\n";
    // The expected text shows the fixed order: summary, raw header if asked for, then body if
    // asked for. Notices about attachments come in the summary, the one about HTML just before the
    // converted text. The HTML result is computed with htmlToText itself, so this checks where the
    // conversion is used, not what it yields.
    struct Case {
        int32_t n;
        intptr_t flags;
        std::string expected;
    } cases[] = {
        {1, PreviewFlags::WithBody, summary + "Riga uno\r\nRiga due\r\n"},
        {1, PreviewFlags::WithRawHeader, summary + plainHeader},
        {1, PreviewFlags::WithBody | PreviewFlags::WithRawHeader, summary + plainHeader + "Riga uno\r\nRiga due\r\n"},
        {2, PreviewFlags::WithBody,
         "Oggetto:\tAllegato\r\n-- Il messaggio contiene degli allegati --\r\n\r\nTesto della parte\r\n"},
        {3, PreviewFlags::WithBody,
         "Oggetto:\tHtml\r\nNewsgroup:\tlocal.test\r\n\r\n"
         "-- Il messaggio e' in formato HTML, disponibile come allegato  ---\r\n\r\n" +
             htmlToText("<p>Ciao <b>mondo</b></p>\r\n").str()},
    };
    // A nested alternative whose first part is HTML, and a part without any
    // Content-Type (plain text by default).
    writeFile(dir.file("Arrivo/4.eml"),
              crlf({"Subject: Annidato", "Content-Type: multipart/mixed; boundary=\"out\"", "", "--out",
                    "Content-Type: multipart/alternative; boundary=\"in\"", "", "--in", "Content-Type: text/html",
                    "", "<p>Prima</p>", "--in", "Content-Type: text/plain", "", "Seconda", "--in--", "--out--"}));
    // The empty line straight after "--b" ends a part header with no fields in it.
    writeFile(dir.file("Arrivo/5.eml"),
              crlf({"Subject: Nudo", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "", "Parte nuda",
                    "--b--"}));
    // Messages 4 and 5 were written after the connect in connected(), so the folder has to be
    // listed again before they have numbers.
    run(MailCommand::Disconnect);
    run(MailCommand::Connect);
    log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n * 10 + c.flags);
        // The mark goes up but not down, so without this reset the cases for message 1 could not
        // be told from one that leaves the mark alone.
        window.mark = 0;
        run(MailCommand::Preview, c.n, c.flags);
        EXPECT_EQ(log(), Lines({"Anteprima msg " + std::to_string(c.n), "OK"}));
        EXPECT_EQ(window.preview, c.expected);
        EXPECT_EQ(window.mark, c.n);
    }
    run(MailCommand::Preview, 4, PreviewFlags::WithBody);
    // The first part wins even inside the alternative: the HTML "Prima" is shown although a plain
    // text "Seconda" follows. The notice about HTML format is absent here, unlike for message 3,
    // which is HTML as a whole.
    EXPECT_EQ(window.preview, "Oggetto:\tAnnidato\r\n-- Il messaggio contiene degli allegati --\r\n\r\n" +
                                  htmlToText("<p>Prima</p>\r\n").str());
    run(MailCommand::Preview, 5, PreviewFlags::WithBody);
    EXPECT_EQ(window.preview, "Oggetto:\tNudo\r\n-- Il messaggio contiene degli allegati --\r\n\r\nParte nuda\r\n");
    log();
    window.mark = 6;   // the read mark only goes up
    run(MailCommand::Preview, 1, PreviewFlags::WithBody);
    EXPECT_EQ(window.mark, 6);
    log();

    ::unlink(dir.file("Arrivo/3.eml").c_str());   // gone since the listing
    run(MailCommand::Preview, 3, PreviewFlags::WithBody);
    EXPECT_EQ(log(), Lines({"Anteprima msg 3", systemErrorText(ENOENT).str()}));
    // A failed preview empties the pane, so the text of the message shown before cannot be taken
    // for this one.
    EXPECT_EQ(window.preview, "");
}

TEST_F(FolderWorker, DetailShowsTheRawHeaderOnly) {
    connected();
    run(MailCommand::Detail, 1);
    EXPECT_EQ(log(), Lines({"Dettaglio msg 1", "OK"}));
    // Adding 2 keeps the CRLF of the last header line but not the empty line: the detail view ends
    // with the header.
    std::string header = kPlain.substr(0, kPlain.find("\r\n\r\n") + 2);
    EXPECT_EQ(window.preview, "-- Dettaglio del messaggio  ---\r\n\r\n" + header);
    // A number beyond the listing gives the same error as a file that has gone, so callers need no
    // separate range check.
    run(MailCommand::Detail, 9);
    EXPECT_EQ(log(), Lines({"Dettaglio msg 9", systemErrorText(ENOENT).str()}));
}

TEST_F(FolderWorker, OpenOpenAsAndForwardLeaveTheMessageToRead) {
    connected();
    // One row for each command that opens a message for another window: the note that announces
    // it, the note's parameter and the text left to read. OpenedAs passes on the kind of opening
    // from the request; the other two notes carry 0.
    struct Case {
        uint32_t command;
        intptr_t lParam;
        uint32_t note;
        intptr_t noteParam;
        std::string rest;   // what the message window then reads
    } cases[] = {
        {MailCommand::Open, 0, MailboxNotify::Retrieved, 0, kPlain},
        {MailCommand::Forward, 0, MailboxNotify::ForwardReady, 0, kPlain},
        {MailCommand::OpenAs, 1, MailboxNotify::OpenedAs, OpenKind::ReplyAll, kPlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        intptr_t parameter = c.lParam;
        // The worker frees the request it is given, so it is built here for the run and its
        // address replaces the lParam of the row.
        if (c.command == MailCommand::OpenAs) {
            OpenRequest* request = new OpenRequest;
            request->openKind = OpenKind::ReplyAll;
            parameter = handOver(std::unique_ptr<OpenRequest>(request));
        }
        window.notes.clear();
        run(c.command, 1, parameter);
        EXPECT_EQ(log(), Lines({"Recupero msg 1", "OK"}));
        ASSERT_EQ(window.notes.size(), 1u);
        EXPECT_EQ(window.notes[0].message, c.note);
        EXPECT_EQ(window.notes[0].wParam, 1u);
        EXPECT_EQ(window.notes[0].lParam, c.noteParam);
        // readLine returns lines without their CRLF and false at the end. Putting the CRLF back
        // must rebuild the file exactly.
        std::string text;
        String line;
        while (access.readLine(line)) text += line.str() + "\r\n";
        EXPECT_EQ(text, c.rest);
    }
    // Open as, preview only: the header and a budget of 200 lines.
    std::string longBody;
    for (int i = 0; i < 300; ++i) longBody += "riga " + std::to_string(i) + "\r\n";
    // The file is replaced after the listing, under the same name. The new content is found
    // without another connect because the file is opened when the command runs.
    writeFile(dir.file("Arrivo/1.eml"), "Subject: Lungo\r\n\r\n" + longBody);
    OpenRequest* request = new OpenRequest;
    request->previewOnly = 1;
    run(MailCommand::OpenAs, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::OpenAs>>(request)));
    log();
    int lines = 0;
    String line;
    while (access.readLine(line)) ++lines;
    // The Subject line and riga 0 to riga 198 make up the 200. The empty line after the header
    // costs nothing, hence 201.
    EXPECT_EQ(lines, 201);   // 200 non-empty lines in all, and the empty one

    run(MailCommand::Open, 7);
    EXPECT_EQ(log(), Lines({"Recupero msg 7", systemErrorText(ENOENT).str()}));
}

TEST_F(FolderWorker, CopyWholeKeepsEveryByteAndLongLines) {
    std::string longLine(200000, 'y');
    // A line of 200,000 characters must not be split or cut on its way through. The "." and "..x"
    // lines have a special meaning in the mail protocols, and a copy between folders must leave
    // their dots alone.
    std::string big = crlf({"Subject: Grande", "", longLine, ".", "..x", "fine"});
    writeFile(dir.file("Arrivo/2.eml"), big);
    connected();
    run(MailCommand::Copy, 2, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job(2, &archive))));
    EXPECT_EQ(log(), Lines({"Copia msg 2", "OK"}));
    // The copy takes the next free number of the target, here 1 in an empty folder, whatever its
    // number in the source was.
    EXPECT_EQ(readFile(dir.file("Archivio/1.eml")), big);
    EXPECT_EQ(readFile(dir.file("Arrivo/2.eml")), big);
    window.collect();
    ASSERT_EQ(window.main.notes.size(), 1u);
    EXPECT_EQ(window.main.notes[0].message, MainNotify::FolderWritten);
    EXPECT_EQ(window.main.notes[0].wParam, lend<uintptr_t>(&archive));
    EXPECT_EQ(window.main.notes[0].lParam, 1);
}

TEST_F(FolderWorker, PreviewCopyMarksTheSubjectAsCut) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "riga " + std::to_string(i) + "\r\n";
    writeFile(dir.file("Arrivo/1.eml"), crlf({"From: a@example.com", "Subject: Lungo", ""}) + body);
    connected();
    MessageJob* j = job(1, &archive);
    j->previewOnly = 1;
    j->move = 1;   // a preview copy never deletes the source
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    EXPECT_EQ(log(), Lines({"Copia anteprima 1", "OK"}));
    std::string stored = readFile(dir.file("Archivio/1.eml"));
    // The marker " ** TRONCATO ** " goes in right after "Subject:", and the original space before
    // Lungo stays, which gives the two spaces.
    EXPECT_EQ(stored.substr(0, stored.find("\r\n\r\n")), "From: a@example.com\r\nSubject: ** TRONCATO **  Lungo");
    // The header lines count towards the 200: From and Subject take two, leaving riga 0 to riga
    // 197.
    EXPECT_NE(stored.find("riga 197\r\n"), std::string::npos);
    EXPECT_EQ(stored.find("riga 198\r\n"), std::string::npos);
    EXPECT_TRUE(fileExists(dir.file("Arrivo/1.eml")));
}

TEST_F(FolderWorker, MoveDeletesTheSourceOnlyAfterTheCopy) {
    connected();
    // No check has run, so the counts a move has to correct are set by hand: three messages, two
    // of them new.
    source.lastTotal = 3;
    access.setLastCount(3);
    access.setNewCount(2);
    MessageJob* j = job(1, &archive);
    j->move = 1;
    j->selectNext = 1;
    j->markRead = 1;
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    // Copy and deletion share one closing "OK", and the deletion starts after the copy is
    // complete.
    EXPECT_EQ(log(), Lines({"Copia msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_EQ(readFile(dir.file("Archivio/1.eml")), kPlain);
    EXPECT_FALSE(fileExists(dir.file("Arrivo/1.eml")));
    EXPECT_EQ(access.lastCount(), 2);
    EXPECT_EQ(access.newCount(), 1);
    EXPECT_EQ(window.mark, 0);   // a whole move leaves the read mark
    ASSERT_EQ(window.notes.size(), 1u);
    EXPECT_EQ(window.notes[0].message, MailboxNotify::Deleted);
    EXPECT_EQ(window.notes[0].lParam, 1);
    ASSERT_EQ(window.main.notes.size(), 2u);
    EXPECT_EQ(window.main.notes[1].message, MainNotify::MarkedRead);
    EXPECT_EQ(window.main.notes[1].wParam, lend<uintptr_t>(&source));

    // A copy asked to mark read advances the mark and the new count follows.
    j = job(3, &archive);
    j->markRead = 1;
    run(MailCommand::Copy, 3, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    EXPECT_EQ(log(), Lines({"Copia msg 3", "OK"}));
    EXPECT_EQ(window.mark, 3);
    EXPECT_EQ(access.newCount(), 0);   // last count 2 - 3, below 0
}

TEST_F(FolderWorker, CopyIntoAMissingFolderOrOfAMissingMessageLeavesNothing) {
    connected();
    // The mailbox is named but has no directory. The copy must fail instead of creating it, and
    // the move must then leave the source alone.
    Mailbox nowhere;
    nowhere.setFolder("Inesistente", false);
    MessageJob* j = job(1, &nowhere);
    j->move = 1;
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    EXPECT_EQ(log(), Lines({"Copia msg 1", systemErrorText(ENOENT).str()}));
    EXPECT_TRUE(fileExists(dir.file("Arrivo/1.eml")));

    ::unlink(dir.file("Arrivo/2.eml").c_str());
    j = job(2, &archive);
    j->move = 1;
    run(MailCommand::Copy, 2, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    EXPECT_EQ(log(), Lines({"Copia msg 2", systemErrorText(ENOENT).str()}));
    // A source that cannot be opened must not leave an empty 1.eml in the target.
    EXPECT_EQ(folderFiles(dir.file("Archivio")), Lines());
}

// A full disk in the middle of a copy with move: the write fails, the cut
// file is removed and the source stays.
TEST_F(FolderWorker, WriteFailingMidCopyRemovesThePartialFile) {
    std::string big = "Subject: Grande\r\n\r\n";
    // This makes about 549,000 bytes, far over the limit of 65,536 set below, so the write fails
    // part of the way through and not at the start.
    for (int i = 0; i < 20000; ++i) big += "riga di testo numero " + std::to_string(i) + "\r\n";
    writeFile(dir.file("Arrivo/1.eml"), big);
    connected();
    {
        // The limit holds for the whole process and a write beyond it fails with EFBIG. It is
        // lifted at the end of the block, before the test writes anything else.
        FileSizeLimit fullDisk(64 * 1024);
        ASSERT_TRUE(fullDisk.active());
        MessageJob* j = job(1, &archive);
        j->move = 1;
        run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(j)));
    }
    EXPECT_EQ(log(), Lines({"Copia msg 1", systemErrorText(EFBIG).str()}));
    EXPECT_EQ(folderFiles(dir.file("Archivio")), Lines());
    EXPECT_EQ(readFile(dir.file("Arrivo/1.eml")), big);
    // The folder is still usable: the next copy works.
    run(MailCommand::Copy, 2, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job(2, &archive))));
    EXPECT_EQ(log(), Lines({"Copia msg 2", "OK"}));
}

TEST_F(FolderWorker, DeleteCopyManyAndDeleteMany) {
    connected();
    access.setLastCount(3);
    access.setNewCount(3);
    run(MailCommand::Delete, 2, 1);
    EXPECT_EQ(log(), Lines({"Eliminazione msg 2", "OK"}));
    EXPECT_FALSE(fileExists(dir.file("Arrivo/2.eml")));
    EXPECT_EQ(access.lastCount(), 2);
    EXPECT_EQ(access.newCount(), 2);
    EXPECT_EQ(access.messageCount(), 3);   // the listing changes at the next connect
    // The listing still has message 2, so the second deletion reaches the file system and fails
    // there. The worker reports the error and leaves the counts to the successful one.
    run(MailCommand::Delete, 2, 0);
    EXPECT_EQ(log(), Lines({"Eliminazione msg 2", systemErrorText(ENOENT).str()}));

    // For the commands on many messages wParam is the length of the array, and each job has its
    // own number, target and options, so a copy and a move can go together.
    MessageJob* jobs = new MessageJob[2];
    jobs[0].messageNumber = 1;
    jobs[0].targetFolder = &archive;
    jobs[1].messageNumber = 3;
    jobs[1].targetFolder = &archive;
    jobs[1].move = 1;
    run(MailCommand::CopyMany, 2, handOver(std::unique_ptr<CommandObjectType<MailCommand::CopyMany>>(jobs)));
    EXPECT_EQ(log(), Lines({"Copia msg 1", "OK", "Copia msg 3", "Eliminazione msg 3", "OK"}));
    EXPECT_EQ(folderFiles(dir.file("Archivio")), Lines({"1.eml", "2.eml"}));
    EXPECT_EQ(folderFiles(dir.file("Arrivo")), Lines({"1.eml"}));

    // The first array now belongs to the worker and may be gone, so the next command needs a new
    // one.
    jobs = new MessageJob[1];
    jobs[0].messageNumber = 1;
    jobs[0].selectNext = 1;
    run(MailCommand::DeleteMany, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::DeleteMany>>(jobs)));
    EXPECT_EQ(log(), Lines({"Eliminazione msg 1", "OK"}));
    EXPECT_EQ(folderFiles(dir.file("Arrivo")), Lines());
}

TEST_F(FolderWorker, PingRelaysSetNewCountAndUnknownCommand) {
    run(MailCommand::Ping);   // a folder always answers
    EXPECT_EQ(log(), Lines({"Ping"}));
    // A relay reaches the window as a note with both parameters unchanged, and it needs no
    // connection.
    run(MailCommand::RelaySendAll, 11, 22);
    run(MailCommand::RelayDownloadAll);
    run(MailCommand::RelayEmpty);
    window.collect();
    ASSERT_EQ(window.notes.size(), 3u);
    EXPECT_EQ(window.notes[0].message, MailboxNotify::SendAllNow);
    EXPECT_EQ(window.notes[0].wParam, 11u);
    EXPECT_EQ(window.notes[0].lParam, 22);
    EXPECT_EQ(window.notes[1].message, MailboxNotify::DownloadAllNow);
    EXPECT_EQ(window.notes[2].message, MailboxNotify::EmptyNow);

    access.setLastCount(10);
    run(MailCommand::SetNewCount, 3);
    EXPECT_EQ(access.newCount(), 3);
    EXPECT_EQ(source.newCount(), 3);
    // The read mark is what remains of the last count once the new messages are taken off: 10 - 3
    // = 7.
    EXPECT_EQ(window.mark, 7);

    run(1100);
    EXPECT_EQ(log(), Lines({"*** comando sconosciuto: 1100"}));
}

TEST_F(FolderWorker, CloseWhenDoneClosesOrShowsTheWindow) {
    run(MailCommand::CloseWhenDone);
    window.collect();
    ASSERT_EQ(window.notes.size(), 1u);
    EXPECT_EQ(window.notes[0].message, static_cast<uint32_t>(WM_CLOSE));
    window.notes.clear();
    window.error = true;   // a send failed: the hidden window shows itself instead
    run(MailCommand::CloseWhenDone);
    window.collect();
    // No close is posted after the error: a window that closed would take the log with the failure
    // away.
    EXPECT_EQ(window.notes.size(), 0u);
    EXPECT_EQ(window.shows, 1);
    EXPECT_FALSE(window.hidden);
    // ...and a disconnect leaves the connection open for the log to be read.
    connected();
    run(MailCommand::Disconnect);
    EXPECT_EQ(log(), Lines());
    EXPECT_TRUE(access.isConnected());
}

TEST(ProgressText, PercentAndKilobytes) {
    // Both figures are rounded down. 12,588 of 34,000 bytes is 37.02%, shown as 37%, and 12.3K is
    // shown as 12K. In the next case 1,023 bytes is 51.15% but not yet a whole kilobyte.
    EXPECT_EQ(progressText(12 * 1024 + 300, 34000), "37% (12K)");
    EXPECT_EQ(progressText(1023, 2000), "51% (0K)");
    EXPECT_EQ(progressText(5000, 0), "4K");   // size unknown: no percentage
}

}  // namespace
