// The mailbox window against a small POP3 server of the test's own, for
// what a real one will not do on cue: hold a listing in the middle while the
// user gives a command.
#include <gtest/gtest.h>

#include <condition_variable>
#include <set>
#include "engine/Pop3Access.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/net/FakeServer.h"
#include "tests/support/TempDir.h"
#include "tests/windows/mailbox/MailboxTestSupport.h"

namespace {

// A mailbox of `count` messages whose listing stops before the header of
// the `holdAt`-th TOP until released; records the DELEs.
class HeldPop3 {
public:
    HeldPop3(int count, int holdAt)
        : count_(count), holdAt_(holdAt), server_([this](FakeConnection& c) { serve(c); }) {}
    ~HeldPop3() { release(); }
    int port() const { return server_.port(); }
    bool waitHeld(int limitMs = 10000) {
        return spinUntil([&] { return held_.load(); }, limitMs);
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        wake_.notify_all();
    }
    std::set<int> deleted() {
        std::lock_guard<std::mutex> hold(lock_);
        return deleted_;
    }
    bool quitSeen() const { return quit_.load(); }

private:
    std::string header(int n) const {
        return crlf({"From: Mittente " + std::to_string(n) + " <m@example.com>", "To: anna@example.com",
                     "Subject: Messaggio " + std::to_string(n), "Date: Tue, 1 Dec 2026 10:00:00 +0100", ""});
    }
    void serve(FakeConnection& c) {
        c.reply("+OK pronto");
        int tops = 0;
        for (;;) {
            const std::string line = c.readLine();
            if (line.empty() || c.closed()) return;
            const std::string verb = line.substr(0, line.find(' '));
            const int n = line.size() > verb.size() ? std::atoi(line.c_str() + verb.size() + 1) : 0;
            if (verb == "USER" || verb == "PASS" || verb == "NOOP") {
                c.reply("+OK");
            } else if (verb == "STAT") {
                c.reply("+OK " + std::to_string(count_) + " " + std::to_string(count_ * 200));
            } else if (verb == "LIST" && n > 0) {
                c.reply("+OK " + std::to_string(n) + " 200");
            } else if (verb == "LIST") {
                std::string all = "+OK\r\n";
                for (int i = 1; i <= count_; ++i) all += std::to_string(i) + " 200\r\n";
                c.send(all + ".\r\n");
            } else if (verb == "TOP" && n >= 1 && n <= count_) {
                if (++tops == holdAt_) {
                    held_ = true;
                    std::unique_lock<std::mutex> hold(lock_);
                    wake_.wait_for(hold, std::chrono::seconds(20), [&] { return released_; });
                }
                c.send("+OK\r\n" + header(n) + ".\r\n");
            } else if (verb == "DELE" && n >= 1 && n <= count_) {
                std::lock_guard<std::mutex> hold(lock_);
                deleted_.insert(n);
                c.reply("+OK");
            } else if (verb == "QUIT") {
                quit_ = true;
                c.reply("+OK");
                return;
            } else {
                c.reply("-ERR");
            }
        }
    }

    const int count_, holdAt_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool released_ = false;
    std::set<int> deleted_;
    std::atomic<bool> held_{false}, quit_{false};
    FakeServer server_;   // last: its thread uses the members above
};

}  // namespace

// "Eliminare tutti i messaggi?" while the rows are still coming in: every
// message goes, not only the rows shown when the user answered.
TEST(HeldListing, EmptyingWhileTheListingRunsDeletesEveryMessage) {
    guiTestLoop();
    TempDir dir;
    TestApp app{dir.path()};
    AnsweredBoxes boxes;
    HeldPop3 server(6, 3);
    auto* entry = new Mailbox;
    entry->setPop("Posta", nullptr, 0, "anna", "segreta", false, true, false, false, "", 0);
    app.config.addMailbox(entry);
    Pop3Access access;
    access.setUp("Posta", "127.0.0.1", "anna", "segreta", server.port());
    access.setMailbox(entry);
    access.setNewCount(6);

    MailboxRun run(app, access);
    ASSERT_TRUE(server.waitHeld());
    ASSERT_TRUE(run.waitRows(2));
    run.command(MailboxCommand::Empty);
    Confirmation seen;
    ASSERT_TRUE(answerConfirm(seen, true));
    EXPECT_EQ(seen.text, "Eliminare tutti i messaggi?");
    ASSERT_TRUE(spinUntil([&] { return !run.visible(); }));
    server.release();
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(server.deleted(), (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(server.quitSeen());   // the QUIT that makes the deletions happen
    EXPECT_TRUE(boxes.seen().empty());
}
