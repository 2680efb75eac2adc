// The session worker against the real POP3 server (Dovecot), with the exact
// log lines: connect and log-in failures, the new-count arithmetic of a
// check and the listing of the newest messages, previews, reading, copies
// and moves into folders, and a connection dropped in the middle of a RETR.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include "config/Mailbox.h"
#include "engine/MailChecker.h"
#include "engine/Pop3Access.h"
#include "mail/HtmlText.h"
#include "platform/SystemError.h"
#include "tests/engine/CuttingProxy.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Builds a small message whose subject tells which one it is. The number stands in subject and
// body, so message 10 is two bytes longer than message 9 and a mixed-up size shows.
std::string numbered(int i) {
    return crlf({"From: sender@example.com", "To: engineuser@example.com", "Subject: msg " + std::to_string(i), "",
                 "corpo " + std::to_string(i)});
}

// Fixture around one account on the real server, whose maildir is emptied before and after each
// test. Most tests run commands on the test thread through run; those that need a waiting or
// interrupted worker use postCommand, which runs them on the worker's own thread, and then have to
// poll for results.
class Pop3Worker : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied here as well as in TearDown, because a run that broke off may have left messages
        // that would spoil the counts.
        maildir.clear();
        ::mkdir(dir.file("Arrivo").c_str(), 0700);
        folder.setFolder("Arrivo", true);
        maildir.setUp(access);
        access.setMailbox(&entry);
        // The pause between headers would just slow the tests down; the one about stopping sets
        // its own.
        checker.setHeaderPauseMs(0);
    }
    void TearDown() override {
        // The session ends before the files under it are removed, also when a test failed halfway.
        if (access.isConnected()) access.disconnect();
        maildir.clear();
    }
    void run(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0) { checker.execute(id, wParam, lParam); }
    Lines log() { return window.takeLog(); }
    void connected() {
        run(MailCommand::Connect);
        ASSERT_EQ(log(), Lines({"Connessione...", "Autenticazione...", "Connesso."}));
    }
    // Messages on the server after a fresh log-in.
    int32_t serverCount() {
        // A POP3 server removes messages at QUIT and a session's count is fixed at log-in. So this
        // logs in anew, and it tells something once the worker's own session has ended. It returns
        // -1 on failure.
        Pop3Access other;
        maildir.setUp(other);
        if (other.connect() != 0 || other.login() != 0 || other.status() != 0) return -1;
        int32_t count = other.messageCount();
        other.disconnect();
        return count;
    }

    EngineMaildir maildir;
    TempDir dir;
    Mailbox entry, folder;
    Pop3Access access;
    RecordingWindow window;
    MailChecker checker{&access, &window, nullptr, String(dir.path() + "/")};
};

TEST_F(Pop3Worker, ConnectAndLogInFailures) {
    access.setUp("Posta", String(maildir.host()), "engineuser", "wrong", maildir.port());
    run(MailCommand::Connect);
    Lines lines = log();
    // The connection itself works and the log-in is refused, so the worker closes the connection
    // by itself and logs that too.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Connessione...");
    EXPECT_EQ(lines[1], "Autenticazione...");
    // rfind with position 0 tests for a prefix: the words after -ERR are the server's own and may
    // vary.
    EXPECT_EQ(lines[2].rfind("Server: -ERR", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "Disconnessione...");
    EXPECT_EQ(lines[4], "Disconnesso.");
    EXPECT_FALSE(access.isConnected());

    // Nothing listens on the proxy's port once it is gone.
    int port;
    {
        // The proxy serves here just to find a free port. It is destroyed at the end of the block,
        // which leaves the port without a listener.
        CuttingProxy gone(maildir.host(), maildir.port(), "RETR", 0);
        port = gone.port();
    }
    access.setUp("Posta", String(maildir.host()), "engineuser", String(maildir.password()), port);
    run(MailCommand::Connect);
    // The password is right this time, so the refused connection is the sole cause. No connection
    // was made, hence no lines about closing one.
    EXPECT_EQ(log(), Lines({"Connessione...", systemErrorText(ECONNREFUSED).str()}));
}

TEST_F(Pop3Worker, CheckCountsNewMessagesAndListsTheNewest) {
    for (int i = 1; i <= 13; ++i) maildir.add(numbered(i));
    // New = total + fresh - last, not below 0. With 13 messages: 13 + 2 - 10 = 5; a last count of
    // -1 means no earlier check, so the stored 3 stands; 13 + 2 - 20 = -5 becomes 0.
    struct Case {
        int32_t last, fresh;
        int32_t expectedNew;
    } cases[] = {{10, 2, 5}, {-1, 3, 3}, {20, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        connected();
        access.setLastCount(c.last);
        access.setNewCount(c.fresh);
        // The window is shared by the three rounds, so the headers of the round before must go.
        window.headers.clear();
        window.headerNumbers.clear();
        run(MailCommand::Check);
        Lines expected = {"Controlla giacenza... ", "Messaggi: 13", "Nuovi: " + std::to_string(c.expectedNew)};
        std::vector<int32_t> numbers;
        if (c.expectedNew > 0) {
            expected.push_back("Recupero intestazioni...");
            for (int i = 1; i <= c.expectedNew; ++i) {
                expected.push_back("Intestazione msg " + std::to_string(i));
                // The newest messages are the ones listed. For 5 new out of 13 these are 9 to 13,
                // while the log numbers them 1 to 5.
                numbers.push_back(13 - c.expectedNew + i);
            }
        }
        expected.push_back("Fine controllo.");
        EXPECT_EQ(log(), expected);
        EXPECT_EQ(window.headerNumbers, numbers);
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(window.headers[i]->subject, "msg " + std::to_string(numbers[i]));
            EXPECT_EQ(window.headers[i]->size, static_cast<int64_t>(numbered(numbers[i]).size()));
            EXPECT_EQ(window.headers[i]->recipients.count(), 1);
        }
        EXPECT_EQ(entry.lastTotal, 13);
        EXPECT_EQ(entry.newCount(), c.expectedNew);
        EXPECT_EQ(window.checkCount, 13);
        // Needed before the next round: a Connect on an open connection logs nothing, and
        // connected() expects its three lines.
        run(MailCommand::Disconnect);
        EXPECT_EQ(log(), Lines({"Disconnessione...", "Disconnesso."}));
    }
}

TEST_F(Pop3Worker, PreviewDetailAndOpenOnTheServer) {
    maildir.add(kPlain);
    maildir.add(kMultipart);
    maildir.add(kHtml);
    connected();
    run(MailCommand::Preview, 2, PreviewFlags::WithBody);
    EXPECT_EQ(log(), Lines({"Anteprima msg 2", "OK"}));
    EXPECT_EQ(window.preview,
              "Oggetto:\tAllegato\r\n-- Il messaggio contiene degli allegati --\r\n\r\nTesto della parte\r\n");
    run(MailCommand::Preview, 3, PreviewFlags::WithBody | PreviewFlags::WithRawHeader);
    EXPECT_EQ(log(), Lines({"Anteprima msg 3", "OK"}));
    EXPECT_EQ(window.preview, "Oggetto:\tHtml\r\nNewsgroup:\tlocal.test\r\n\r\n" +
                                  kHtml.substr(0, kHtml.find("\r\n\r\n") + 4) +
                                  "-- Il messaggio e' in formato HTML, disponibile come allegato  ---\r\n\r\n" +
                                  htmlToText("<p>Ciao <b>mondo</b></p>\r\n").str());
    run(MailCommand::Preview, 1, PreviewFlags::WithRawHeader);
    EXPECT_EQ(log(), Lines({"Anteprima msg 1", "OK"}));
    EXPECT_EQ(window.preview.find("Riga uno"), std::string::npos);
    // Messages 2, 3 and 1 were previewed in that order, and the mark stays at the highest.
    EXPECT_EQ(window.mark, 3);
    run(MailCommand::Detail, 1);
    EXPECT_EQ(log(), Lines({"Dettaglio msg 1", "OK"}));
    EXPECT_EQ(window.preview, "-- Dettaglio del messaggio  ---\r\n\r\n" + kPlain.substr(0, kPlain.find("\r\n\r\n") + 2));

    run(MailCommand::Open, 1);
    EXPECT_EQ(log(), Lines({"Recupero msg 1", "OK"}));
    // The message is read here directly from the server's answer. It must be read to its end, or
    // the rest would be taken for the reply to the next command.
    std::string text;
    String line;
    while (access.readLine(line)) text += line.str() + "\r\n";
    EXPECT_EQ(text, kPlain);
    // readLine also returns false when the connection breaks, so this is what tells a complete
    // message from a cut one.
    EXPECT_FALSE(access.readFailed());
    run(MailCommand::Ping);   // the conversation is still in step
    EXPECT_EQ(log(), Lines({"Ping"}));

    run(MailCommand::Preview, 9, PreviewFlags::WithBody);
    Lines lines = log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Anteprima msg 9");
    // Unlike a folder, which reports a system error, the server itself refuses the unknown number,
    // and its answer goes to the log.
    EXPECT_EQ(lines[1].rfind("Server: -ERR", 0), 0u) << lines[1];
}

TEST_F(Pop3Worker, CopyAndMoveIntoAFolder) {
    std::string longLine(300000, 'q');
    // POP3 doubles a dot at the start of a line, and a lone dot ends the message. The client has
    // to undo the doubling, so that "." and "..due punti" arrive as they were. The long line must
    // come through in one piece.
    std::string stuffed = crlf({"From: a@example.com", "Subject: Lunga", "", ".", "..due punti", longLine, "fine"});
    maildir.add(stuffed);
    maildir.add(kPlain);
    connected();
    // The check sets the total to 2, from which the move below subtracts one.
    run(MailCommand::Check);
    log();
    MessageJob* job = new MessageJob;
    job->targetFolder = &folder;
    job->size = static_cast<int32_t>(stuffed.size());
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    EXPECT_EQ(log(), Lines({"Copia msg 1", "OK"}));
    EXPECT_EQ(readFile(dir.file("Arrivo/1.eml")), stuffed);

    job = new MessageJob;
    job->targetFolder = &folder;
    job->move = 1;
    run(MailCommand::Copy, 2, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    EXPECT_EQ(log(), Lines({"Copia msg 2", "Eliminazione msg 2", "OK"}));
    EXPECT_EQ(readFile(dir.file("Arrivo/2.eml")), kPlain);
    EXPECT_EQ(entry.lastTotal, 1);
    // A preview copy: TOP with 200 lines, the subject marked as cut.
    job = new MessageJob;
    job->targetFolder = &folder;
    job->previewOnly = 1;
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    EXPECT_EQ(log(), Lines({"Copia anteprima 1", "OK"}));
    std::string preview = readFile(dir.file("Arrivo/3.eml"));
    EXPECT_EQ(preview.substr(0, preview.find("\r\n\r\n")), "From: a@example.com\r\nSubject: ** TRONCATO **  Lunga");
    // The message is shorter than 200 lines, so the preview copy is complete and differs just by
    // the marker's 16 bytes.
    EXPECT_EQ(preview.size(), stuffed.size() + std::string(" ** TRONCATO ** ").size());

    // Open as (preview only) and forward leave the message to be read.
    OpenRequest* request = new OpenRequest;
    request->openKind = OpenKind::ReplyTo;
    request->previewOnly = 1;
    run(MailCommand::OpenAs, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::OpenAs>>(request)));
    EXPECT_EQ(log(), Lines({"Recupero msg 1", "OK"}));
    String line;
    int lines = 0;
    while (access.readLine(line)) ++lines;
    // The seven lines given to crlf above: two of header, the empty one and four of body. The long
    // line counts as one.
    EXPECT_EQ(lines, 7);   // TOP 1 200 of a short message: all of it
    run(MailCommand::Forward, 1);
    EXPECT_EQ(log(), Lines({"Recupero msg 1", "OK"}));
    std::string text;
    while (access.readLine(line)) text += line.str() + "\r\n";
    EXPECT_EQ(text, stuffed);
    window.collect();
    ASSERT_GE(window.notes.size(), 2u);
    // Counted from the end because the copies and the move before may have posted notes too. The
    // ASSERT above keeps the index from going below zero.
    EXPECT_EQ(window.notes[window.notes.size() - 2].message, MailboxNotify::OpenedAs);
    EXPECT_EQ(window.notes[window.notes.size() - 2].lParam, OpenKind::ReplyTo);
    EXPECT_EQ(window.notes.back().message, MailboxNotify::ForwardReady);

    run(MailCommand::Disconnect);   // QUIT makes the deletion real
    log();
    EXPECT_EQ(serverCount(), 1);
}

// Moves from a POP3 server become durable together just before the QUIT
// that deletes them; when that fails, the session ends without QUIT and the
// server keeps every message.
TEST_F(Pop3Worker, MovedCopiesThatCannotBeMadeDurableKeepTheMessagesOnTheServer) {
    maildir.add(kPlain);
    maildir.add(kHtml);
    connected();
    for (int32_t n : {1, 2}) {
        MessageJob* job = new MessageJob;
        job->targetFolder = &folder;
        job->move = 1;
        run(MailCommand::Copy, n, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    }
    // "OK" here means copied and marked for deletion. Whether the deletions take effect is decided
    // at the disconnect.
    EXPECT_EQ(log(), Lines({"Copia msg 1", "Eliminazione msg 1", "OK", "Copia msg 2", "Eliminazione msg 2", "OK"}));
    ::unlink(dir.file("Arrivo/2.eml").c_str());   // lost before it reached the disk
    run(MailCommand::Disconnect);
    EXPECT_EQ(log(), Lines({"Disconnessione...", systemErrorText(ENOENT).str(), "Disconnesso."}));
    EXPECT_FALSE(access.isConnected());
    // Message 1 was stored properly, yet it stays on the server too: QUIT commits the deletions
    // together, so one bad copy holds back the lot. A duplicate is the price for losing nothing.
    EXPECT_EQ(serverCount(), 2);
}

// The server's connection drops in the middle of a RETR during a move: the
// cut file is removed, the message stays on the server, the log says why.
TEST_F(Pop3Worker, ConnectionDroppedMidRetrDuringAMove) {
    std::string big = "From: a@example.com\r\nSubject: grande\r\n\r\n";
    for (int i = 0; i < 20000; ++i) big += "riga " + std::to_string(i) + " del messaggio grande\r\n";
    maildir.add(big);
    // The message is about 649,000 bytes long, so a cut after 64 KB falls well inside it.
    // Connecting and logging in pass through the proxy untouched.
    CuttingProxy proxy(maildir.host(), maildir.port(), "RETR", 64 * 1024);
    access.setUp("Posta", String(maildir.host()), String(maildir.user()), String(maildir.password()), proxy.port());
    connected();
    MessageJob* job = new MessageJob;
    job->targetFolder = &folder;
    job->move = 1;
    job->size = static_cast<int32_t>(big.size());
    run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    // Makes sure that the failure came from the cut and not from something else on the way.
    EXPECT_TRUE(proxy.cut());
    Lines lines = log();
    ASSERT_EQ(lines.size(), 2u);
    // No "Eliminazione" line may follow: an incomplete copy must not lead to a deletion.
    EXPECT_EQ(lines[0], "Copia msg 1");
    EXPECT_EQ(lines[1], access.errorText().str());
    EXPECT_NE(lines[1], "OK");
    EXPECT_EQ(folderFiles(dir.file("Arrivo")), Lines());
    // Ends the broken session without a QUIT. serverCount then logs in to the server directly, not
    // through the proxy.
    access.abort();
    EXPECT_EQ(serverCount(), 1);
}

// The message window's loader stops early (its "Annulla" or "Termina") while
// the worker holds a move waiting for its QUIT: the worker reads the rest of
// the message away, the commands that waited find their own answers, and the
// QUIT at the end commits the move.
TEST_F(Pop3Worker, AMessageReadOnlyInPartByItsWindowLeavesTheSessionInStep) {
    std::string big = "From: a@example.com\r\nSubject: grande\r\n\r\n";
    for (int i = 0; i < 20000; ++i) big += "riga " + std::to_string(i) + " del messaggio grande\r\n";
    maildir.add(kPlain);
    maildir.add(big);
    Lines seen;
    // Waits up to 1000 times 10 ms, about ten seconds, for a line from the worker's thread. Taking
    // the log empties it, so the lines are gathered in seen, where later waits and the final
    // comparison can still find them.
    auto logged = [&](const std::string& line) {
        for (int i = 0; i < 1000 && std::find(seen.begin(), seen.end(), line) == seen.end(); ++i) {
            Lines more = log();
            seen.insert(seen.end(), more.begin(), more.end());
            std::this_thread::sleep_for(10ms);
        }
        return std::find(seen.begin(), seen.end(), line) != seen.end();
    };
    checker.postCommand(MailCommand::Connect, 0, 0);
    auto job = std::make_unique<MessageJob>();
    job->targetFolder = &folder;
    job->move = 1;
    checker.postCommand<MailCommand::Copy>(1, std::move(job));
    checker.postCommand(MailCommand::Open, 2, 0);
    // Open lends the message to its reader. Reading may start once the loan shows, because until
    // then the worker's thread is still using the connection.
    for (int i = 0; i < 1000 && !access.lending()->isLent(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(access.lending()->isLent());
    String line;
    // 100 lines out of some 20,000: nearly the whole message is still to come when it is given
    // back.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(access.readLine(line));
    checker.postCommand(MailCommand::Preview, 2, PreviewFlags::WithBody);
    checker.postCommand(MailCommand::Disconnect, 0, 0);
    // The message is given back only after the worker is known to be waiting. Earlier, the wait
    // might not happen and its line would be missing.
    ASSERT_TRUE(logged("In attesa che il messaggio sia letto..."));
    access.lending()->giveBack(access.lending()->current(), false);
    ASSERT_TRUE(logged("Disconnesso."));
    checker.stop(1000);
    // Compared from the waiting line on. Preview gets its own "OK", and the disconnect, queued
    // last, runs last.
    EXPECT_EQ(Lines(std::find(seen.begin(), seen.end(), "In attesa che il messaggio sia letto..."), seen.end()),
              Lines({"In attesa che il messaggio sia letto...", "Anteprima msg 2", "OK", "Disconnessione...",
                     "Disconnesso."}));
    // The preview starts with its own subject and first body line, which shows that nothing left
    // over from the earlier reading got into it.
    EXPECT_EQ(window.preview.rfind("Oggetto:\tgrande\r\nriga 0 del messaggio grande\r\n", 0), 0u);
    EXPECT_EQ(readFile(dir.file("Arrivo/1.eml")), kPlain);
    EXPECT_EQ(serverCount(), 1);
}

// A full disk in the middle of a move from the server: the partial file is
// removed, the message stays on the server, and the connection is still in
// step for the next command.
TEST_F(Pop3Worker, WriteFailingMidMoveFromTheServer) {
    std::string big = "From: a@example.com\r\nSubject: grande\r\n\r\n";
    for (int i = 0; i < 20000; ++i) big += "riga " + std::to_string(i) + " del messaggio grande\r\n";
    maildir.add(big);
    connected();
    {
        // The limit applies to this process, not to the server, so the message keeps arriving
        // while the file can no longer grow.
        FileSizeLimit fullDisk(64 * 1024);
        ASSERT_TRUE(fullDisk.active());
        MessageJob* job = new MessageJob;
        job->targetFolder = &folder;
        job->move = 1;
        run(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    }
    EXPECT_EQ(log(), Lines({"Copia msg 1", systemErrorText(EFBIG).str()}));
    EXPECT_EQ(folderFiles(dir.file("Arrivo")), Lines());
    // The server was still sending when the write failed. A clean answer to Ping shows that the
    // rest of the message was read away first.
    run(MailCommand::Ping);
    EXPECT_EQ(log(), Lines({"Ping"}));
    run(MailCommand::Disconnect);
    // The session ended with a proper QUIT, but the message had not been marked for deletion.
    EXPECT_EQ(serverCount(), 1);
}

TEST_F(Pop3Worker, AStopBreaksOffTheServerListing) {
    for (int i = 1; i <= 30; ++i) maildir.add(numbered(i));
    // The pause gives the stop time to arrive while most of the 30 headers are still to be
    // fetched.
    checker.setHeaderPauseMs(100);
    // A last count of 0 makes all 30 messages new: 30 + 0 - 0.
    access.setLastCount(0);
    checker.postCommand(MailCommand::Connect, 0, 0);
    checker.postCommand(MailCommand::Check, 0, 0);
    Lines seen;
    for (int i = 0; i < 3000; ++i) {
        Lines more = log();
        seen.insert(seen.end(), more.begin(), more.end());
        // The line is recognised when it is the latest one, so polling every 5 ms has to be
        // quicker than the pause of 100 ms.
        if (!seen.empty() && seen.back() == "Intestazione msg 2") break;
        std::this_thread::sleep_for(5ms);
    }
    checker.requestStop();
    // requestStop does not wait, so the test does, for up to five seconds. The lines written while
    // stopping are collected after the worker has ended.
    for (int i = 0; i < 500 && checker.isRunning(); ++i) std::this_thread::sleep_for(10ms);
    Lines more = log();
    seen.insert(seen.end(), more.begin(), more.end());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], "*** Operazione interrotta");
    EXPECT_EQ(seen.back(), "Fine controllo.");
    EXPECT_FALSE(access.isConnected());
    // A listing that was broken off reports -1 to the window, not the 30 it had counted, so it
    // cannot pass for a finished check.
    EXPECT_EQ(window.checkCount, -1);
    EXPECT_EQ(serverCount(), 30);
}

}  // namespace
