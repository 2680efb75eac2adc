// The mailbox window against the real POP3 server (Dovecot) and the real
// news server (INN): listing, closing while connected, moves committed by
// the QUIT, a message read while later commands wait, a stop in the middle
// of a long listing, and the hidden download.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include "net/NntpClient.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/support/TempDir.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

namespace {

// Each test puts messages on a real server, opens a MailboxRun over an access object and drives
// the window by commands. The listing, moves and deletions run on a worker, so a test waits for
// rows, a log line or the end of the run before it looks at results. Those are read from three
// sides: the window, the files in the folder, and a count taken by a separate log-in. The text
// built here depends only on its arguments, so the same call later gives the exact content
// expected in a moved file.
std::string mail(int i, const std::string& body = "") {
    return crlf({"From: Mittente " + std::to_string(i) + " <m" + std::to_string(i) + "@example.com>",
                 "To: anna@example.com", "Subject: Messaggio " + std::to_string(i),
                 "Date: Tue, 1 Dec 2026 10:00:00 +0100", "", "Testo " + std::to_string(i)}) +
           body;
}

// Sets up one POP3 mailbox, "Posta", with its access object, and a folder "Archivio" as main
// folder, where the move tests look for their files. The window is not opened here, because each
// test first adds its messages and sets the new count.
class ServerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        // Every test uses the same server user, and the counts are compared exactly, so messages
        // left by an earlier test must go first.
        maildir.clear();
        ::mkdir(dir.file("Archivio").c_str(), 0700);
        auto* archive = new Mailbox;
        archive->setFolder("Archivio", true);
        app.config.addMailbox(archive);
        app.config.mainFolder = archive;
        entry = new Mailbox;
        entry->setPop("Posta", nullptr, 0, String(maildir.user()), String(maildir.password()), false, true, false,
                      false, "", 0);
        app.config.addMailbox(entry);
        maildir.setUp(access);
        access.setMailbox(entry);
    }
    // Messages on the server after a fresh log-in.
    int32_t serverCount() {
        // A second session is needed because POP3 removes messages marked for deletion only at
        // QUIT: what this one counts is what the window's session has really committed.
        Pop3Access other;
        maildir.setUp(other);
        // -1 can never match an expected count, so a failed log-in shows up as a failed
        // comparison.
        if (other.connect() != 0 || other.login() != 0 || other.status() != 0) return -1;
        int32_t n = other.messageCount();
        other.disconnect();
        return n;
    }
    int files(const std::string& folder) {
        int n = 0;
        // Probes the names 1.eml to 49.eml instead of reading the directory, so a test must keep
        // fewer than 50 files in a folder for the count to be right.
        for (int i = 1; i < 50; ++i) n += fileExists(dir.file(folder + "/" + std::to_string(i) + ".eml"));
        return n;
    }

    // The order of these members matters: app is built on the path of dir, so dir has to come
    // before it and be destroyed after it.
    EngineMaildir maildir{"mailboxuser"};
    TempDir dir;
    TestApp app{dir.path()};
    Mailbox* entry = nullptr;
    Pop3Access access;
    AnsweredBoxes boxes;
};

TEST_F(ServerWindow, ListsTheNewMessagesAndAClosedConnectedWindowGoesAfterItsQuit) {
    for (int i = 1; i <= 30; ++i) maildir.add(mail(i));
    access.setNewCount(30);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(30));
    // The rows may all be there before the check has finished; this line tells that the listing is
    // over, and the connection is still open afterwards.
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    // Rows count from 0 and messages from 1, so message 30 is in row 29. Column 1 is the subject,
    // column 2 the sender.
    EXPECT_EQ(run.cell(29, 1), "Messaggio 30");
    EXPECT_EQ(run.cell(0, 2), "Mittente 1");
    EXPECT_FALSE(childById<QPushButton>(run.widget(), MailboxCommand::MoveTo)->isHidden());
    EXPECT_TRUE(access.isConnected());
    run.command(MailboxCommand::Close);
    // Hidden at once; gone once the worker has said QUIT.
    ASSERT_TRUE(spinUntil([&] { return !run.visible(); }));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_FALSE(access.isConnected());
    // The QUIT commits only what was marked, and nothing was: all 30 are still there.
    EXPECT_EQ(serverCount(), 30);
}

TEST_F(ServerWindow, ClosingASortedListAsksHowToSetTheReadMark) {
    for (int i = 1; i <= 3; ++i) maildir.add(mail(i));
    access.setNewCount(3);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(3));
    run.select({1});
    ASSERT_TRUE(run.waitLog("Anteprima msg 2\nOK"));
    // Stands for a click on the Sender heading: as in a list view's own notification, the item is
    // -1 and the column travels as the subitem. It is posted, so the sort has to be waited for.
    run.window()->post(WM_NOTIFY, packNotifyW(MailboxControl::List, LVN_COLUMNCLICK), packNotifyL(-1, MailboxColumn::Sender));
    ASSERT_TRUE(spinUntil([&] { return run.listView()->header()->isSortIndicatorShown(); }));
    run.command(MailboxCommand::Close);
    Confirmation seen;
    ASSERT_TRUE(answerConfirm(seen, false));   // cancel: the window stays
    EXPECT_EQ(seen.text,
              "L'ordinamento selezionato non permette di impostare correttamente l'ultimo messaggio letto. Chiudere?");
    EXPECT_FALSE(seen.boxChecked);
    EXPECT_EQ(seen.boxText, "Segna &tutti come gia' letti");
    // Gives a close that ignored the refusal the time to happen; without the pause the window
    // could still be visible just because nothing had run yet.
    spinFor(100);
    EXPECT_TRUE(run.visible());
    run.command(MailboxCommand::Close);
    ASSERT_TRUE(answerConfirm(seen, true, 1));   // all read
    ASSERT_TRUE(run.waitEnded());
    // Of the three new messages only one had been opened, so 0 comes from the ticked box and not
    // from the previews.
    EXPECT_EQ(access.newCount(), 0);
}

TEST_F(ServerWindow, ReadTheLastFewThenAllWithoutReconnecting) {
    for (int i = 1; i <= 10; ++i) maildir.add(mail(i));
    // Ten messages on the server but two counted as new: the first listing shows only the last
    // two.
    access.setNewCount(2);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(2));
    run.command(MailboxCommand::ReadLast);
    QWidget* ask = waitForWindow("Richiesta");
    ASSERT_NE(ask, nullptr);
    auto* edit = ask->findChild<QLineEdit*>();
    edit->setText("4");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(run.waitRows(4));
    // The last four of ten are 7 to 10. The numbers are those on the server, not positions in the
    // list.
    EXPECT_EQ(run.column(0), (std::vector<std::string>{"7", "8", "9", "10"}));
    run.command(MailboxCommand::ReadAll);
    ASSERT_TRUE(run.waitRows(10));
    // Neither asked the server for a new log-in.
    std::string log = run.log();
    size_t logins = 0;
    // Each search starts one character after the previous hit, so every log-in line is counted
    // once.
    for (size_t at = log.find("Autenticazione..."); at != std::string::npos; at = log.find("Autenticazione...", at + 1))
        ++logins;
    EXPECT_EQ(logins, 1u);
    // "Apri con programma esterno..." is for folders only.
    run.select({0});
    run.command(MailboxCommand::OpenExternally);
    ASSERT_TRUE(spinUntil([&] { return boxes.seen().size() == 1; }));
    EXPECT_EQ(boxes.texts[0], "Funzione disponibile solo per le cartelle.");
    EXPECT_EQ(boxes.captions[0], "Avviso");
}

TEST_F(ServerWindow, MovesAreCommittedWhenTheWindowClosesOrTheProgramEnds) {
    for (int i = 1; i <= 5; ++i) maildir.add(mail(i));
    access.setNewCount(5);
    {
        MailboxRun run(app, access);
        ASSERT_TRUE(run.waitRows(5));
        run.select({0, 1, 2});
        run.command(MailboxCommand::MoveTo);
        // Three of the five rows leave the list. At this point the server has only marked the
        // messages; they go for good with the QUIT of the close below.
        ASSERT_TRUE(run.waitRows(2));
        run.command(MailboxCommand::Close);
        ASSERT_TRUE(run.waitEnded());
    }
    EXPECT_EQ(serverCount(), 2);
    ASSERT_EQ(files("Archivio"), 3);
    // Files are numbered in the order of the move and hold the message byte for byte, line ends
    // included.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(readFile(dir.file("Archivio/" + std::to_string(i) + ".eml")), mail(i));

    // The program ends with the window open after a move: the worker's
    // disconnect still runs, so the server forgets the moved message.
    access.setNewCount(2);
    {
        MailboxRun run(app, access);
        ASSERT_TRUE(run.waitRows(2));
        // The server numbers its messages afresh for each session, so the first row is now the
        // former fourth message.
        EXPECT_EQ(run.cell(0, 1), "Messaggio 4");
        run.select({0});
        run.command(MailboxCommand::MoveTo);
        ASSERT_TRUE(run.waitRows(1));
    }   // the thread's stop, as at the program's end
    EXPECT_EQ(serverCount(), 1);
    EXPECT_EQ(files("Archivio"), 4);
    // The folder goes on with its own numbering: three files were there, so the next is 4.eml.
    // That it also holds message 4 comes from the choice of messages.
    EXPECT_EQ(readFile(dir.file("Archivio/4.eml")), mail(4));
}

TEST_F(ServerWindow, TheTitleBarsCloseDuringMoveAllStillCommitsTheMoves) {
    // About 2000 bytes of body in each of the 40 messages give the move some work to do when the
    // close arrives.
    for (int i = 1; i <= 40; ++i) maildir.add(mail(i, std::string(2000, 'z') + "\r\n"));
    access.setNewCount(40);
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(40));
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    // "Sposta tutti" keeps the window shown; the user closes it meanwhile.
    run.command(MailboxCommand::MoveAll);
    // Posted straight after the command, with no wait for rows or log, so that the close does not
    // politely follow the end of the move.
    run.window()->post(WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.waitEnded(30000));
    // Every message is either still on the server or in the folder, once.
    int32_t left = serverCount();
    int moved = files("Archivio");
    // The sum catches a message lost or present in both places; the next check asks for more, that
    // the close does not cut the move short.
    EXPECT_EQ(left + moved, 40) << left << " on the server, " << moved << " moved";
    EXPECT_EQ(moved, 40);
}

TEST_F(ServerWindow, ABigMessageArrivesWholeWhileAPreviewAndADeleteWaitForIt) {
    std::string body;
    // With CR and LF a line is 76 bytes, and the loop stops at the first multiple that reaches 20
    // MiB: 275,942 lines, 20,971,592 bytes.
    std::string line(74, 'x');
    while (body.size() < 20 * 1024 * 1024) body += line + "\r\n";
    std::string big = mail(1, body);
    maildir.add(big);
    maildir.add(mail(2));
    access.setNewCount(2);
    LoaderDouble loader;
    // Set before the window opens, so the first message opened is already held back from being
    // read.
    loader.hold = true;
    MailboxRun run(app, access);
    ASSERT_TRUE(run.waitRows(2));
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    run.select({0});
    ASSERT_TRUE(run.waitLog("Anteprima msg 1\nOK"));
    run.command(MailboxCommand::Open);
    ASSERT_TRUE(spinUntil([&] { return loader.count() == 1; }));
    // While the message window has not read its message, the user goes on.
    run.select({1});
    run.command(MailboxCommand::Delete);
    Confirmation seen;
    ASSERT_TRUE(answerConfirm(seen, true));
    EXPECT_FALSE(seen.boxVisible);   // no trash folder configured
    ASSERT_TRUE(run.waitLog("In attesa che il messaggio sia letto..."));
    // Time for the waiting commands to run wrongly. Neither may: no preview of message 2 in the
    // log, and both rows still listed.
    spinFor(300);
    EXPECT_EQ(run.log().find("Anteprima msg 2"), std::string::npos);
    EXPECT_EQ(run.rowCount(), 2);

    loader.hold = false;
    ASSERT_TRUE(loader.waitDone(1, 60000));
    LoaderDouble::Opened opened = loader.at(0);
    EXPECT_TRUE(opened.whole);
    EXPECT_EQ(opened.text.size(), big.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, some 40 MB, on a
    // failure.
    EXPECT_TRUE(opened.text == big);
    ASSERT_TRUE(run.waitRows(1));
    ASSERT_TRUE(run.waitLog("Eliminazione msg 2\nOK"));
    std::string log = run.log();
    size_t wait = log.find("In attesa che il messaggio sia letto...");
    size_t preview = log.find("Anteprima msg 2\nOK");
    size_t removal = log.find("Eliminazione msg 2\nOK");
    EXPECT_LT(wait, preview);
    // The commands run in the order they were given, preview then delete. A text that is not found
    // gives npos, the largest value, so a missing preview fails here too.
    EXPECT_LT(preview, removal) << log;
    run.command(MailboxCommand::Close);
    ASSERT_TRUE(run.waitEnded());
    // Only message 2 was deleted; opening the big one leaves it on the server.
    EXPECT_EQ(serverCount(), 1);
}

TEST_F(ServerWindow, AStopInTheMiddleOfALongListingKeepsTheWindowUsable) {
    for (int i = 1; i <= 400; ++i) maildir.add(mail(i));
    access.setNewCount(400);
    MailboxRun run(app, access);
    // Slows the listing down: with 400 headers at 5 ms each it lasts about two seconds, long
    // enough for the stop to land in the middle.
    run.window()->checker().setHeaderPauseMs(5);
    ASSERT_TRUE(spinUntil([&] { return run.rowCount() >= 20; }));
    run.command(MailboxCommand::Stop);
    ASSERT_TRUE(run.waitLog("*** Operazione interrotta"));
    ASSERT_TRUE(run.waitLog("Fine controllo."));
    // Rows already on their way may still reach the list after the log line, so the count is taken
    // once things have settled.
    spinFor(100);
    int listed = run.rowCount();
    EXPECT_GE(listed, 20);
    EXPECT_LT(listed, 400);
    // The stop gives up the connection as well, which is why the refresh below has to connect
    // again.
    EXPECT_FALSE(access.isConnected());
    // Reconnecting lists them all.
    run.window()->checker().setHeaderPauseMs(0);
    // The count decides how many of the last messages are listed, so it is set to the full 400
    // again before the refresh.
    access.setNewCount(400);
    run.command(MailboxCommand::Refresh);
    ASSERT_TRUE(run.waitRows(400));
}

TEST_F(ServerWindow, TheHiddenDownloadCopiesMarksReadAndClosesItself) {
    maildir.add(mail(1));
    maildir.add(mail(2, std::string(3000, 'y') + "\r\n"));
    entry->destinationFolder = "Archivio";
    entry->deleteFromServer = true;
    // Message 2, with over 3000 bytes, passes this limit and is cut; message 1 is well below it
    // and is copied whole, then deleted from the server.
    entry->maxMessageSize = 1000;
    access.setNewCount(2);
    MailboxRun run(app, access, MailboxOpenKind::Download, false);
    // No command is sent: the run has to end by itself once the download is done.
    ASSERT_TRUE(run.waitEnded(20000));
    EXPECT_EQ(files("Archivio"), 2);
    EXPECT_EQ(readFile(dir.file("Archivio/1.eml")), mail(1));
    // The big one as a preview copy, its subject marked.
    EXPECT_NE(readFile(dir.file("Archivio/2.eml")).find("Subject: ** TRONCATO **  Messaggio 2"), std::string::npos);
    EXPECT_EQ(serverCount(), 1);   // only the start of the big one was taken: it stays
    // Both count as read, the truncated one too, although it is still on the server.
    EXPECT_EQ(access.newCount(), 0);
    EXPECT_GE(app.main.countOf(MainNotify::MarkedRead), 1u);
}

TEST_F(ServerWindow, ANewsgroupListsItsArticlesUnderTheGroupsName) {
    const TestServers& servers = TestServers::get();
    // The process number goes into the subjects, so that articles left in the group by an earlier
    // run cannot be taken for these.
    std::string tag = std::to_string(::getpid());
    for (int i = 1; i <= 2; ++i) {
        NntpClient client;
        client.setPrintTrace(false);
        client.setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
        ASSERT_EQ(client.connect(), 0);
        ASSERT_EQ(client.post(), 0);
        // Header lines, then the empty line that ends them, then the body: without the empty line
        // "Corpo" would be read as part of the header.
        for (const std::string& l : {std::string("From: news@kesto.test"), std::string("Newsgroups: local.mailbox"),
                                     "Subject: Notizia " + std::to_string(i) + " " + tag, std::string(""),
                                     std::string("Corpo")})
            ASSERT_TRUE(client.postLine(l));
        ASSERT_EQ(client.endPost(), 0);
        client.quit();
    }
    auto* group = new Mailbox;
    group->setNntp("Gruppo locale", nullptr, 0, "local.mailbox", false, true, false, false, "");
    app.config.addMailbox(group);
    NntpAccess news;
    news.setUp("Gruppo locale", String(servers.value("NNTP_HOST")), "local.mailbox", servers.port("NNTP_PORT"), false,
               "", "");
    news.setMailbox(group);
    // Only the last two articles are asked for, so the test does not depend on how many the group
    // already holds.
    news.setNewCount(2);
    MailboxRun run(app, news);
    ASSERT_TRUE(run.waitRows(2));
    EXPECT_EQ(run.cell(1, 1), "Notizia 2 " + tag);
    // Column 3 is the recipient: the name of the configured mailbox stands in for "local.mailbox".
    EXPECT_EQ(run.cell(1, 3), "Gruppo locale");
    EXPECT_TRUE(childById<QPushButton>(run.widget(), MailboxCommand::MoveTo)->isHidden());
    run.select({1});
    ASSERT_TRUE(run.waitPreview("Newsgroup:\tlocal.mailbox"));
    // A newsgroup cannot delete.
    run.command(MailboxCommand::Delete);
    ASSERT_TRUE(spinUntil([&] { return boxes.seen().size() == 1; }));
    EXPECT_EQ(boxes.texts[0], "Non e' possibile eliminare messaggi.");
}

}  // namespace

// The first connection is refused, the question is answered with yes, and the check connects again
// and lists the messages. The accepted certificate must then be found in the file by a second
// object.
TEST_F(ServerWindow, ARefusedCertificateIsAcceptedFromTheWindowAndTheCheckGoesOn) {
    // The servers' encrypted POP3 port, reached by an address its certificate
    // does not name: refused until the user accepts it.
    const TestServers& servers = TestServers::get();
    // OpenSSL reads its trusted authorities from the file named here. With the issuer known, the
    // address is the one thing left to object to, which is the reason the messages below expect.
    setenv("SSL_CERT_FILE", servers.value("TLS_CA_FILE").c_str(), 1);
    for (int i = 1; i <= 3; ++i) maildir.add(mail(i));
    access.setUp("Posta", "127.0.0.1", String(maildir.user()), String(maildir.password()),
                 servers.port("POP3_STLS_PORT"));
    access.setNewCount(3);
    AcceptedCertificates accepted;
    // The file does not exist yet in the fresh directory; loading must succeed all the same and
    // start with an empty list.
    ASSERT_TRUE(accepted.load(String(dir.file("Kesto.certs"))));
    app.accepted = &accepted;
    setCertificateTrust(&accepted);
    // The answer has to be ready before the window opens, since the question comes up during the
    // first connection.
    boxes.answer = IDYES;
    {
        MailboxRun run(app, access);
        ASSERT_TRUE(run.waitLog("Certificato di 127.0.0.1 rifiutato: il certificato non appartiene a 127.0.0.1."));
        ASSERT_TRUE(run.waitRows(3)) << "connected again once accepted";
        std::vector<std::string> seen = boxes.seen();
        ASSERT_FALSE(seen.empty());
        // rfind with position 0 can match only at the start, so this checks how the question
        // begins and leaves the rest of its text free.
        EXPECT_EQ(seen[0].rfind("Il server 127.0.0.1:" + servers.value("POP3_STLS_PORT") +
                                " presenta un certificato non riconosciuto: il certificato non appartiene a 127.0.0.1.",
                                0),
                  0u);
        EXPECT_EQ(accepted.size(), 1u);
        run.command(MailboxCommand::Close);
        ASSERT_TRUE(run.waitEnded());
    }
    // The trust setting points at a local object, so it is cleared before that goes away, and only
    // after the block above has ended the window that uses it.
    setCertificateTrust(nullptr);
    AcceptedCertificates reloaded;
    ASSERT_TRUE(reloaded.load(String(dir.file("Kesto.certs"))));
    EXPECT_EQ(reloaded.size(), 1u);
}
