// The worker as a thread: commands posted to its loop run in order, a stop
// request breaks off a listing or a copy, and what a dropped command carried
// is freed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "base/MessageBox.h"
#include "config/Mailbox.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "platform/SystemError.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Collects the window's log until `line` arrives (or 30 s pass).
bool waitForLine(RecordingWindow& window, const std::string& line, Lines& seen) {
    // Taking the log empties it in the window, so a batch that holds the awaited line may also
    // hold later ones. Those end up in `seen`, and a later takeLog will not return them.
    for (int i = 0; i < 3000; ++i) {
        Lines more = window.takeLog();
        seen.insert(seen.end(), more.begin(), more.end());
        // The whole of `seen` is searched, including what the caller passed in. A caller that
        // waits for a fresh occurrence of a line has to clear the vector first.
        for (const std::string& s : seen)
            if (s == line) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Takes the place of the real message box: nothing is shown, and the call returns at once with
// whatever `answer` holds. A test can change `answer` between two calls to play a user who says No
// and then Yes.
class RecordingBoxes : public MessageBoxHandler {
public:
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    int answer = IDOK;
    int show(uint64_t, const String& text, const String& caption, uint32_t) override {
        texts.push_back(text.str());
        captions.push_back(caption.str());
        return answer;
    }
};

// The members are destroyed in reverse order, so the checker goes first, while the window, the
// access and the directory it was given still exist. Keep it declared last.
class ThreadedWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(dir.file("Posta").c_str(), 0700);
        ::mkdir(dir.file("Archivio").c_str(), 0700);
        archive.setFolder("Archivio", false);
        access.setUp(String(dir.path() + "/"), "Posta", true);
    }
    TempDir dir;
    Mailbox archive;
    FolderAccess access;
    RecordingWindow window;
    MailChecker checker{&access, &window, nullptr, String(dir.path() + "/")};
};

TEST_F(ThreadedWorker, RunsAPlanInOrderAndRestartsAfterAStop) {
    writeFile(dir.file("Posta/1.eml"), "Subject: uno\r\n\r\ntesto\r\n");
    EXPECT_EQ(checker.name(), "MailChecker");
    ASSERT_EQ(checker.postCommand(MailCommand::Connect, 0, 0), 0);
    ASSERT_EQ(checker.postCommand(MailCommand::SetNewCount, 1, 0), 0);
    ASSERT_EQ(checker.postCommand(MailCommand::Check, 0, 0), 0);
    ASSERT_EQ(checker.postCommand(MailCommand::RelayEmpty, 0, 0), 0);
    Lines seen;
    ASSERT_TRUE(waitForLine(window, "Fine controllo.", seen));
    // Comparing the complete log, not just looking for single lines, is what proves the order:
    // connect, then check, with no line missing or extra in between.
    EXPECT_EQ(seen, Lines({"Connessione...", "Autenticazione...", "Connesso.", "Controlla giacenza... ", "Messaggi: 1",
                           "Nuovi: 1", "Recupero intestazioni...", "Intestazione msg 1", "Fine controllo."}));
    // RelayEmpty is queued after the check, so its notification can arrive later than "Fine
    // controllo.". countOf does not pump the queue, hence the collect in each round, for at most
    // about a second.
    for (int i = 0; i < 100 && window.countOf(MailboxNotify::EmptyNow) == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        window.collect();
    }
    EXPECT_EQ(window.countOf(MailboxNotify::EmptyNow), 1u);

    checker.stop(500);
    EXPECT_FALSE(checker.isRunning());
    EXPECT_FALSE(access.isConnected());   // the stop closed the folder first
    // The next command starts a fresh worker.
    ASSERT_EQ(checker.postCommand(MailCommand::Ping, 0, 0), 0);
    seen.clear();
    EXPECT_TRUE(waitForLine(window, "Ping", seen));
    checker.stop(500);
}

TEST_F(ThreadedWorker, AStopBreaksOffTheListing) {
    for (int i = 1; i <= 50; ++i)
        writeFile(dir.file("Posta/" + std::to_string(i) + ".eml"), "Subject: m\r\n\r\n");
    // Fifty headers with a pause of 100 ms set between them make a listing of several seconds,
    // long enough for the stop to arrive in the middle of it.
    checker.setHeaderPauseMs(100);
    // A marker that is neither the initial -1 nor the 50 messages in the folder, so that any write
    // of the count by the broken check would show.
    window.checkCount = 77;
    checker.postCommand(MailCommand::Connect, 0, 0);
    checker.postCommand(MailCommand::SetNewCount, 50, 0);
    checker.postCommand(MailCommand::Check, 0, 0);
    // Queued behind the check: dropped by the stop, its jobs freed.
    checker.postCommand(MailCommand::DeleteMany, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::DeleteMany>>(new MessageJob[1])));
    Lines seen;
    ASSERT_TRUE(waitForLine(window, "Intestazione msg 2", seen));
    checker.requestStop();
    ASSERT_TRUE(waitForLine(window, "Fine controllo.", seen));
    ASSERT_GE(seen.size(), 2u);
    // The interruption is logged just before the closing line, so it is the last but one entry.
    // The size check above keeps the index from going below zero.
    EXPECT_EQ(seen[seen.size() - 2], "*** Operazione interrotta");
    // A full listing would log one line for each of the 50 headers. Fewer than 20 lines in total
    // shows that it was cut short.
    EXPECT_LT(seen.size(), 20u);
    EXPECT_EQ(window.checkCount, 77);   // not a completed check
    // requestStop returns without waiting for the thread, so the end is polled for, up to about a
    // second.
    for (int i = 0; i < 100 && checker.isRunning(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(checker.isRunning());
    EXPECT_EQ(folderFiles(dir.file("Posta")).size(), 50u);   // the delete never ran
}

TEST_F(ThreadedWorker, AStopBreaksOffACopyAndLeavesNoPartialFile) {
    std::string big = "Subject: enorme\r\n\r\n";
    std::string line(998, 'z');
    // Each line is 998 characters plus CRLF, 1000 bytes, so the message comes to about 150 MB. A
    // small one could be copied completely before the stop request is made. The size still fits
    // the job's int32_t.
    for (int i = 0; i < 150000; ++i) big += line + "\r\n";
    writeFile(dir.file("Posta/1.eml"), big);
    checker.postCommand(MailCommand::Connect, 0, 0);
    MessageJob* job = new MessageJob;
    job->targetFolder = &archive;
    job->messageNumber = 1;
    // The copy is asked for as a move, so the source would go once it succeeded. The size check at
    // the end of the test shows that a broken copy leaves the source whole.
    job->move = 1;
    job->size = static_cast<int32_t>(big.size());
    checker.postCommand(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    Lines seen;
    ASSERT_TRUE(waitForLine(window, "Copia msg 1", seen));
    // The copy is under way once its hidden side file is there.
    const std::string side = dir.file("Archivio/.1.eml.new");
    for (int i = 0; i < 2000 && ::access(side.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(1ms);
    checker.requestStop();
    for (int i = 0; i < 500 && checker.isRunning(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(checker.isRunning());
    seen.clear();
    Lines rest = window.takeLog();
    // "Copia msg 1" was already taken out of the log by waitForLine, so the interruption is the
    // one line left.
    EXPECT_EQ(rest, Lines({"*** Operazione interrotta"}));
    EXPECT_EQ(folderFiles(dir.file("Archivio")), Lines());
    EXPECT_NE(::access(side.c_str(), F_OK), 0) << "the side file goes with the broken copy";
    EXPECT_EQ(readFile(dir.file("Posta/1.eml")).size(), big.size());
}

// An access whose connect hangs until released, like a server that never answers.
class HangingAccess : public FolderAccess {
public:
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    // `entered` is set before the wait, so a test can tell that the worker is really stuck in here
    // and not still on its way. Both flags are atomic because the test thread and the worker share
    // them. The loop has no time limit: a test must set `release`, or the thread never leaves.
    int32_t connect() override {
        entered = true;
        while (!release) std::this_thread::sleep_for(5ms);
        return 1;
    }
};

TEST(WorkerPosting, AWorkerThatNeverRunsAgainShowsTheBox) {
    RecordingBoxes boxes;
    setMessageBoxHandler(&boxes);
    TempDir dir;
    HangingAccess access;
    access.setUp(String(dir.path() + "/"), "x", true);
    RecordingWindow window;
    {
        // The checker lives in an inner block so that it is destroyed while the box handler is
        // still installed and the access and window it points to still exist.
        MailChecker checker(&access, &window, nullptr, String(dir.path() + "/"));
        ASSERT_EQ(checker.postCommand(MailCommand::Connect, 0, 0), 0);
        for (int i = 0; i < 200 && !access.entered; ++i) std::this_thread::sleep_for(5ms);
        // Killed while stuck: the old thread has not ended, so no new one can start.
        checker.terminate();
        // A return of 1 means that the command was not accepted. The job has been handed over by
        // then, so the test does not free it.
        EXPECT_EQ(checker.postCommand(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(new MessageJob))), 1);
        EXPECT_EQ(boxes.texts, std::vector<std::string>({"Controllore Posta non attivo."}));
        // Lets the old thread leave connect() while the access it is running in is still alive.
        access.release = true;
    }
    setMessageBoxHandler(nullptr);
}

TEST(WorkerPosting, TheWindowsSecondStopAsksAndKillsTheWorker) {
    RecordingBoxes boxes;
    setMessageBoxHandler(&boxes);
    TempDir dir;
    HangingAccess access;   // ignores the abort a stop makes
    access.setUp(String(dir.path() + "/"), "x", true);
    RecordingWindow window;
    {
        MailChecker checker(&access, &window, nullptr, String(dir.path() + "/"));
        ASSERT_EQ(checker.postCommand(MailCommand::Connect, 0, 0), 0);
        for (int i = 0; i < 200 && !access.entered; ++i) std::this_thread::sleep_for(5ms);
        // The hanging connect does not react to the stop, so the worker is still running
        // afterwards. That is the state in which a second call has a reason to ask.
        EXPECT_EQ(checker.stopFromWindow(), 0);   // first: a stop request, no question
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_TRUE(checker.isRunning());
        boxes.answer = IDNO;
        EXPECT_EQ(checker.stopFromWindow(), 0);   // No: keep waiting
        EXPECT_TRUE(checker.isRunning());
        boxes.answer = IDYES;
        EXPECT_EQ(checker.stopFromWindow(), 1);
        EXPECT_FALSE(checker.isRunning());
        // Three calls but two boxes: the first call asked nothing, the second was answered No and
        // the third Yes.
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[0],
                  "Sto cercando di interrompere il collegamento con il server.\n\nVuoi terminare senza ulteriori attese?");
        EXPECT_EQ(boxes.captions[0], "Ostravelia Kesto");
        access.release = true;
    }
    setMessageBoxHandler(nullptr);
}

}  // namespace
