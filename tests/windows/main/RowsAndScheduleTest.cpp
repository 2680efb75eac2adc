// The main list's texts, icons and kind ranks, the check timer's
// arithmetic, the new-count rule of a check and when a check leaves the
// mailbox alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <chrono>
#include <mutex>
#include <thread>
#include "config/Configuration.h"
#include "engine/FolderAccess.h"
#include "tests/support/TempDir.h"
#include "windows/main/AgentChecker.h"
#include "windows/main/CheckSchedule.h"
#include "windows/main/RowTexts.h"

namespace {
// Checks the rules behind the main list and its periodic checks by calling them directly, without
// a window or a server. The first tests fill a Configuration with mailboxes in memory and compare
// texts, icons and ranks with tables of expected values. The schedule tests turn intervals into a
// timer period and count down by its step. Last, an AgentChecker runs on its own thread against a
// temporary folder, and the test waits for that thread to end before it reads what QuietHost
// recorded.
struct Row {
    const char* kind;   // "pop", "news", "outbox", "folder"
    int32_t lastTotal;
    int32_t newCount;
    int32_t interval;
    const char* counts;
    const char* state;
};
}  // namespace

TEST(RowTexts, CountsAndStateFollowTheKindAndTheInterval) {
    const Row rows[] = {
        {"pop", 12, 3, 300, "12 (3)", "3 da leggere"},
        {"pop", 12, 0, 300, "12", "12 presenti"},
        {"pop", 12, 0, 0, "12", ""},
        {"pop", -1, 4, 300, "(4)", "4 da leggere"},
        {"pop", -1, 0, 300, "", ""},
        {"news", 50, 0, 300, "50", ""},
        {"news", 50, 7, 0, "50 (7)", "7 da leggere"},
        {"outbox", 2, 0, 0, "2", "2 da inviare"},
        {"outbox", 0, 0, 0, "0", ""},
        {"folder", -1, 0, 0, "", ""},
        {"folder", 9, 2, 0, "9 (2)", "9 presenti"},   // never counted: its new count means nothing
        {"folder", 9, 2, 600, "9 (2)", "2 da leggere"},
        {"folder", 0, 0, 600, "0", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::to_string(r.lastTotal) + "/" + std::to_string(r.newCount) +
                     " every " + std::to_string(r.interval));
        Configuration config;
        auto* m = new Mailbox;
        const std::string kind = r.kind;
        if (kind == "pop") m->setPop("Posta", nullptr, 0, "u", "", true, true, false, false, "", 0);
        else if (kind == "news") m->setNntp("it.test", nullptr, 0, "it.test", true, true, false, false, "");
        else m->setFolder("Cartella", false);
        // The outbox is made like any other folder; only this pointer in the configuration marks
        // it. That is why stateText needs the configuration, while countsText needs just two
        // numbers.
        if (kind == "outbox") config.outboxFolder = m;
        config.addMailbox(m);
        m->checkInterval = r.interval;
        m->lastTotal = r.lastTotal;
        m->setNewCount(r.newCount);
        // A total of -1 means not counted yet and is left out, so -1 with 4 new gives "(4)", while
        // a total of 0 is shown as "0".
        EXPECT_EQ(countsText(m->lastTotal, m->newCount()), r.counts);
        EXPECT_EQ(stateText(*m, config), r.state);
    }
}

TEST(RowTexts, IconsAndSortRanksOfEveryKind) {
    Configuration config;
    auto add = [&](auto set) {
        auto* m = new Mailbox;
        set(*m);
        config.addMailbox(m);
        return m;
    };
    Mailbox* pop = add([](Mailbox& m) { m.setPop("P", nullptr, 0, "u", "", 1, 1, false, false, "", 0); });
    Mailbox* popAuto = add([](Mailbox& m) { m.setPop("Q", nullptr, 0, "u", "", 1, 1, true, false, "R", 0); });
    Mailbox* news = add([](Mailbox& m) { m.setNntp("N", nullptr, 0, "g", 1, 1, false, false, ""); });
    Mailbox* newsAuto = add([](Mailbox& m) { m.setNntp("M", nullptr, 0, "g", 1, 1, true, false, "R"); });
    Mailbox* main = add([](Mailbox& m) { m.setFolder("R", true); });
    Mailbox* downloads = add([](Mailbox& m) { m.setFolder("D", true); });
    Mailbox* outbox = add([](Mailbox& m) { m.setFolder("U", false); });
    Mailbox* sent = add([](Mailbox& m) { m.setFolder("S", false); });
    Mailbox* trash = add([](Mailbox& m) { m.setFolder("C", false); });
    Mailbox* other = add([](Mailbox& m) { m.setFolder("A", false); });
    config.mainFolder = main;
    config.outboxFolder = outbox;
    config.sentFolder = sent;
    config.trashFolder = trash;
    // Each pair is the icon, then the rank. popAuto and newsAuto change the icon (1 to 7, 2 to 8)
    // but keep the rank of their kind. "D" and "A" have no role in the configuration, so only the
    // flag given to setFolder tells them apart: 6 and 210 against 3 and 230.
    const std::pair<Mailbox*, std::pair<int, int>> expected[] = {
        {pop, {1, 100}},       {popAuto, {7, 100}},   {news, {2, 300}},   {newsAuto, {8, 300}},
        {main, {9, 200}},      {downloads, {6, 210}}, {outbox, {4, 220}}, {other, {3, 230}},
        {sent, {5, 240}},      {trash, {16, 250}},
    };
    for (const auto& [m, iconAndRank] : expected) {
        SCOPED_TRACE(m->name.str());
        EXPECT_EQ(rowIcon(*m, config), iconAndRank.first);
        EXPECT_EQ(sortRank(m, config), iconAndRank.second);
    }
    // A null mailbox ranks above all those in the table, so in ascending order it comes last.
    EXPECT_EQ(sortRank(nullptr, config), 10000);
}

TEST(CheckSchedule, PeriodIsTheCommonDivisorOfTheIntervalsAndSixty) {
    // Sixty always takes part, so the period is at most a minute: 30, 45 and 60 share 15, and 90
    // alone gives 30. A zero interval changes nothing, and with no intervals 60 remains.
    const std::pair<std::vector<int32_t>, int32_t> cases[] = {
        {{300, 600}, 60}, {{}, 60}, {{0, 0}, 60}, {{30, 45}, 15}, {{20}, 20}, {{90}, 30}, {{7, 0}, 1},
    };
    for (const auto& [intervals, period] : cases) {
        CheckSchedule s;
        s.computePeriod(intervals);
        EXPECT_EQ(s.period(), period);
        EXPECT_EQ(s.start(), period * 1000);
    }
}

TEST(CheckSchedule, FiveMinuteMailboxIsDueEveryFifthTickAndTenMinuteEveryTenth) {
    CheckSchedule s;
    s.computePeriod({300, 600});
    ASSERT_EQ(s.start(), 60000);
    int32_t five = 300, ten = 600;
    std::vector<int> dueFive, dueTen;
    for (int tick = 1; tick <= 20; ++tick) {
        int32_t rearm = 0;
        ASSERT_TRUE(s.tick(rearm));
        EXPECT_EQ(rearm, 60000);
        // Five steps of 60 bring 300 to 0, so this mailbox is due at tick 5; the other needs ten
        // steps from 600.
        five = CheckSchedule::countDown(five, s.step());
        ten = CheckSchedule::countDown(ten, s.step());
        if (five == 0) {
            dueFive.push_back(tick);
            five = 300;   // the check resets it
        }
        if (ten == 0) {
            dueTen.push_back(tick);
            ten = 600;
        }
    }
    EXPECT_EQ(dueFive, (std::vector<int>{5, 10, 15, 20}));
    EXPECT_EQ(dueTen, (std::vector<int>{10, 20}));
    // A countdown that was not reset stays due at every period.
    EXPECT_EQ(CheckSchedule::countDown(0, 60), 0);
    // A step larger than what is left stops at 0 instead of giving -10; the loop above tests for
    // exactly 0.
    EXPECT_EQ(CheckSchedule::countDown(50, 60), 0);
}

TEST(NewCount, FirstCheckKeepsAtMostTheStoredCountLaterOnesAddWhatCame) {
    struct Case {
        int32_t last, stored, count, expected;
    };
    // With last at -1 the result is the smaller of stored and count. Later it is stored plus count
    // minus last, but at least 0: 2 + 12 - 10 is 4, while 2 + 5 - 10 would be -3.
    const Case cases[] = {
        {-1, 7, 4, 4},    // first check: 4 on the server, 7 remembered
        {-1, 2, 4, 2},
        {10, 2, 12, 4},   // two more since the last count
        {10, 2, 10, 2},
        {10, 2, 5, 0},    // messages removed elsewhere: not below 0
        {4, 4, 4, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(newCountAfterCheck(c.last, c.stored, c.count), c.expected);
}

namespace {
class QuietHost : public AgentHost {
public:
    Configuration& configuration() override { return config_; }
    void setStateText(int32_t, const String& text) override {
        std::lock_guard<std::mutex> hold(lock_);
        states_.push_back(text.str());
    }
    bool postToMain(uint32_t, uintptr_t, intptr_t) override { return true; }
    bool isForeground() override { return true; }
    void startBlinking() override {}
    void stopBlinking() override {}
    bool askToOpen(const String&) override { return false; }
    void cancelQuestions() override {}
    void notifyDesktop(const String&, int32_t) override {}
    bool saveConfiguration() override { return true; }
    uint64_t boxOwner() override { return 0; }
    // Hands out a copy made under the lock, so the caller can look through it without holding up a
    // thread that adds texts.
    std::vector<std::string> states() {
        std::lock_guard<std::mutex> hold(lock_);
        return states_;
    }

private:
    Configuration config_;
    std::mutex lock_;
    std::vector<std::string> states_;
};

bool ended(AgentChecker& agent) {
    // At most 1000 waits of 5 ms, about five seconds, so a thread that hangs fails the test
    // instead of blocking it.
    for (int i = 0; i < 1000 && agent.threadAlive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !agent.threadAlive();
}
}  // namespace

// The access is lent to a message window that still reads from it (its
// mailbox window has closed): the automatic check leaves it alone until it
// is given back.
TEST(AgentCheck, AMailboxLentToAMessageWindowIsNotTouched) {
    TempDir dir;
    ::mkdir(dir.file("Posta").c_str(), 0700);
    FolderAccess access;
    access.setUp(String(dir.path() + "/"), "Posta", true);
    QuietHost host;
    AgentChecker agent(access, host, true);
    const uint64_t loan = access.lending()->lend();
    // Starting succeeds even though the mailbox is lent: the skip shows only in what the run
    // leaves behind, no state text and a count still at -1.
    ASSERT_TRUE(agent.startCheck(false));
    ASSERT_TRUE(ended(agent));
    EXPECT_TRUE(host.states().empty());
    EXPECT_EQ(access.lastCount(), -1);
    access.lending()->giveBack(loan, true);
    ASSERT_TRUE(agent.startCheck(false));
    ASSERT_TRUE(ended(agent));
    ASSERT_FALSE(host.states().empty());
    EXPECT_EQ(host.states().front(), "Connessione...");
    // 0 is a real count of the empty folder, unlike the -1 of a mailbox never counted.
    EXPECT_EQ(access.lastCount(), 0);
}
