// The access lent to a message window's loader: the worker runs no command
// on it until the loader gives it back, then drains what the loader left.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "config/Mailbox.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

class LentAccess : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(dir.file("Posta").c_str(), 0700);
        for (int i = 1; i <= 2; ++i)
            writeFile(dir.file("Posta/" + std::to_string(i) + ".eml"),
                      crlf({"Subject: messaggio " + std::to_string(i), "", "prima riga", "seconda riga", "terza riga"}));
        access.setUp(String(dir.path() + "/"), "Posta", true);
    }
    // Everything logged until `line` (or 10 s).
    Lines until(const std::string& line) {
        for (int i = 0; i < 1000; ++i) {
            Lines more = window.takeLog();
            seen.insert(seen.end(), more.begin(), more.end());
            if (std::find(seen.begin(), seen.end(), line) != seen.end()) break;
            std::this_thread::sleep_for(10ms);
        }
        return seen;
    }
    bool noted(uint32_t message) {
        for (int i = 0; i < 1000; ++i) {
            window.collect();
            if (window.countOf(message) > 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    TempDir dir;
    FolderAccess access;
    RecordingWindow window;
    MailChecker checker{&access, &window, nullptr, String(dir.path() + "/")};
    Lines seen;
};

TEST_F(LentAccess, CommandsWaitForTheLoaderAndFindTheirOwnAnswers) {
    checker.postCommand(MailCommand::Connect, 0, 0);
    checker.postCommand(MailCommand::Open, 1, 0);
    ASSERT_TRUE(noted(MailboxNotify::Retrieved));
    std::shared_ptr<AccessLending> lending = checker.accessLending();
    ASSERT_TRUE(lending->isLent());
    uint64_t loan = lending->current();

    // Posted while the loader reads: they wait, and the log says why.
    checker.postCommand(MailCommand::Preview, 2, PreviewFlags::WithBody);
    checker.postCommand(MailCommand::Delete, 2, 0);
    until("In attesa che il messaggio sia letto...");
    std::this_thread::sleep_for(100ms);
    window.collect();
    EXPECT_EQ(window.countOf(MailboxNotify::Deleted), 0u);
    EXPECT_EQ(window.previewSets, 0);

    // The loader reads one line and stops (its window closed): the worker
    // drops the rest, so the preview reads its own message.
    String line;
    ASSERT_TRUE(access.readLine(line));
    EXPECT_EQ(line, "Subject: messaggio 1");
    lending->giveBack(loan + 7, true);   // a stale give-back changes nothing
    EXPECT_TRUE(lending->isLent());
    lending->giveBack(loan, false);

    ASSERT_TRUE(noted(MailboxNotify::Deleted));
    EXPECT_EQ(until("OK"), Lines({"Connessione...", "Autenticazione...", "Connesso.", "Recupero msg 1", "OK",
                                  "In attesa che il messaggio sia letto...", "Anteprima msg 2", "OK",
                                  "Eliminazione msg 2", "OK"}));
    EXPECT_EQ(window.preview, "Oggetto:\tmessaggio 2\r\nprima riga\r\nseconda riga\r\nterza riga\r\n");
    EXPECT_FALSE(fileExists(dir.file("Posta/2.eml")));
}

// A stop ends the worker's wait but not the loan: the loader may still be
// reading (a stop closes the access, and its next read fails). The worker
// started next on the access (the same one again, or a new one as after a
// kill) touches nothing until the loader has given the access back.
TEST_F(LentAccess, AWorkerStartedAfterAStopWaitsForTheLoaderStillReading) {
    for (bool sameWorker : {true, false}) {
        SCOPED_TRACE(sameWorker ? "the same worker again" : "a new worker on the access");
        window.collect();
        window.notes.clear();
        checker.postCommand(MailCommand::Connect, 0, 0);
        checker.postCommand(MailCommand::Open, 1, 0);
        ASSERT_TRUE(noted(MailboxNotify::Retrieved));
        const uint64_t loan = checker.accessLending()->current();
        checker.postCommand(MailCommand::Ping, 0, 0);
        until("In attesa che il messaggio sia letto...");
        checker.stop(1000);
        EXPECT_FALSE(checker.isRunning());
        EXPECT_TRUE(access.lending()->isLent());

        MailChecker other{&access, &window, nullptr, String(dir.path() + "/")};
        MailChecker& next = sameWorker ? checker : other;
        window.takeLog();
        seen.clear();
        next.postCommand(MailCommand::Connect, 0, 0);
        next.postCommand(MailCommand::Preview, 2, PreviewFlags::WithBody);
        until("In attesa che il messaggio sia letto...");
        String line;
        EXPECT_FALSE(access.readLine(line));   // the loader's read after the stop
        std::this_thread::sleep_for(100ms);
        Lines more = window.takeLog();
        seen.insert(seen.end(), more.begin(), more.end());
        EXPECT_EQ(seen, Lines({"In attesa che il messaggio sia letto..."}));
        access.lending()->giveBack(loan, false);
        EXPECT_EQ(until("OK"), Lines({"In attesa che il messaggio sia letto...", "Connessione...", "Autenticazione...",
                                      "Connesso.", "Anteprima msg 2", "OK"}));
        EXPECT_EQ(window.preview, "Oggetto:\tmessaggio 2\r\nprima riga\r\nseconda riga\r\nterza riga\r\n");
        next.stop(1000);
    }
}

}  // namespace
