// The exact commands of the accesses' header listings, against scripted servers.
#include <gtest/gtest.h>

#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include "mail/Message.h"
#include "platform/SystemError.h"
#include "tests/net/Dialogue.h"

using Lines = std::vector<std::string>;

TEST(NntpAccessDialogue, NewestThreeAreOneXover) {
    Dialogue d;
    d.greeting = "200 ready\r\n";
    d.replies = {"200 reader\r\n", "211 1234 3000 4233 local.test\r\n",
                 "224 follows\r\n4231\ta\tA\tD\t<1>\t\t10\t1\r\n4232\tb\tB\tD\t<2>\t\t10\t1\r\n"
                 "4233\tc\tC\tD\t<3>\t\t10\t1\r\n.\r\n"};
    FakeServer* server = d.start();
    NntpAccess access;
    access.setUp("gruppo", "127.0.0.1", "local.test", server->port(), false, "", "");
    access.client().setPrintTrace(false);
    ASSERT_EQ(access.connect(), 0);
    ASSERT_EQ(access.login(), 0);
    EXPECT_EQ(access.messageCount(), 4233);
    ASSERT_EQ(access.selectLatest(3), 0);
    Message message;
    Lines subjects;
    std::vector<int32_t> numbers;
    bool done = false;
    for (int32_t i = 1; !done; ++i) {
        int32_t number = 0;
        ASSERT_EQ(access.nextHeader(i, message, number, done), 0);
        if (done) break;
        subjects.push_back(message.subject.str());
        numbers.push_back(number);
        EXPECT_EQ(message.newsgroups.str(), "local.test");
    }
    EXPECT_EQ(subjects, (Lines{"a", "b", "c"}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{4231, 4232, 4233}));
    access.abort();
    EXPECT_EQ(d.finish(), (Lines{"MODE READER", "GROUP local.test", "XOVER 4231-4233"}));
}

namespace {

struct Listed {
    int32_t number;
    std::string subject;
    int64_t size;
};

// Lists what selectLatest(k) selects until done or the first failure, whose
// result is returned.
int32_t listLatest(Pop3Access& access, int32_t k, std::vector<Listed>& listed) {
    if (access.connect() != 0 || access.login() != 0 || access.status() != 0) return -1;
    access.selectLatest(k);
    Message message;
    bool done = false;
    for (int32_t i = 1;; ++i) {
        int32_t number = 0;
        int32_t rc = access.nextHeader(i, message, number, done);
        if (rc != 0 || done) return rc;
        listed.push_back({number, message.subject.str(), message.size});
    }
}

std::string top(const std::string& subject) { return "+OK\r\nSubject: " + subject + "\r\n\r\n.\r\n"; }

}  // namespace

// The sizes of the listing: one LIST when the selection is a good part of
// the maildrop, a LIST n per message for a few messages of a big one or when
// the server refuses LIST; the same commands whether the server takes them
// pipelined or not.
TEST(Pop3AccessDialogue, HeadersOfTheNewestOldestFirstWithTheirSizes) {
    struct Case {
        const char* name;
        bool pipelining;                      // CAPA lists PIPELINING
        std::vector<std::string> replies;   // from STAT on
        int32_t k;
        std::vector<Listed> listed;
        Lines commands;                       // from STAT on
    };
    const Case cases[] = {
        {"one LIST for most of the maildrop", false,
         {"+OK 4 1000\r\n", "+OK 3 messages\r\n1 100\r\n2 200\r\n4 400 more words\r\n.\r\n", top("two"),
          top("three"), top("four")},
         3,
         {{2, "two", 200}, {3, "three", 0}, {4, "four", 400}},   // 3 is not in the listing: size unknown
         {"STAT", "LIST", "TOP 2 0", "TOP 3 0", "TOP 4 0"}},
        {"LIST refused: each size on its own", false,
         {"+OK 4 1000\r\n", "-ERR not now\r\n", "+OK 3 300\r\n", top("three"), "-ERR no LIST today\r\n",
          top("four")},
         2,
         {{3, "three", 300}, {4, "four", 0}},   // a refused LIST n gives size 0
         {"STAT", "LIST", "LIST 3", "TOP 3 0", "LIST 4", "TOP 4 0"}},
        {"a few of a big maildrop", false,
         {"+OK 1000 99999\r\n", "+OK 999 12\r\n", top("a"), "+OK 1000 13\r\n", top("b")},
         2,
         {{999, "a", 12}, {1000, "b", 13}},
         {"STAT", "LIST 999", "TOP 999 0", "LIST 1000", "TOP 1000 0"}},
        {"a single new message", false,
         {"+OK 2 100\r\n", "+OK 2 50\r\n", top("b")},
         1,
         {{2, "b", 50}},
         {"STAT", "LIST 2", "TOP 2 0"}},
        {"pipelined: one LIST for most of the maildrop", true,
         {"+OK 4 1000\r\n", "+OK\r\n1 100\r\n2 200\r\n3 300\r\n4 400\r\n.\r\n", top("two"), top("three"),
          top("four")},
         3,
         {{2, "two", 200}, {3, "three", 300}, {4, "four", 400}},
         {"STAT", "LIST", "TOP 2 0", "TOP 3 0", "TOP 4 0"}},
        {"pipelined: a few of a big maildrop, one size refused", true,
         {"+OK 1000 99999\r\n", "+OK 998 11\r\n", top("a"), "-ERR no\r\n", top("b"), "+OK 1000 13\r\n",
          top("c")},
         3,
         {{998, "a", 11}, {999, "b", 0}, {1000, "c", 13}},
         {"STAT", "LIST 998", "TOP 998 0", "LIST 999", "TOP 999 0", "LIST 1000", "TOP 1000 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogue d;
        d.greeting = "+OK\r\n";
        d.answerProbe = !c.pipelining;
        if (c.pipelining) d.replies = {"+OK\r\nTOP\r\nPIPELINING\r\nUSER\r\n.\r\n"};
        d.replies.insert(d.replies.end(), {"+OK\r\n", "+OK\r\n"});
        d.replies.insert(d.replies.end(), c.replies.begin(), c.replies.end());
        FakeServer* server = d.start();
        Pop3Access access;
        access.setUp("casella", "127.0.0.1", "u", "p", server->port());
        std::vector<Listed> listed;
        EXPECT_EQ(listLatest(access, c.k, listed), 0) << access.errorText().str();
        ASSERT_EQ(listed.size(), c.listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].number, c.listed[i].number);
            EXPECT_EQ(listed[i].subject, c.listed[i].subject);
            EXPECT_EQ(listed[i].size, c.listed[i].size) << "message " << listed[i].number;
        }
        access.abort();
        Lines expected{"USER u", "PASS p"};
        if (c.pipelining) expected.insert(expected.begin(), "CAPA");
        expected.insert(expected.end(), c.commands.begin(), c.commands.end());
        EXPECT_EQ(d.finish(), expected);
    }
}

// A LIST that cannot be believed ends the listing before any TOP, with the
// reason for the user, and the connection is closed: what follows the bad
// line cannot be trusted to end.
TEST(Pop3AccessDialogue, ABadSizeListingEndsTheListing) {
    const std::string tooLong = "1 " + std::string(Pop3Client::kScanLineLimit, '9');
    struct Case {
        const char* name;
        std::string listing;
        std::string error;
    };
    const Case cases[] = {
        {"a line that is not a number and a size", "+OK\r\n1 100\r\nabc def\r\n2 200\r\n.\r\n",
         "Server: risposta non valida: abc def"},
        {"no size", "+OK\r\n1\r\n.\r\n", "Server: risposta non valida: 1"},
        {"an empty line", "+OK\r\n1 100\r\n\r\n.\r\n", "Server: risposta non valida: "},
        {"more lines than the maildrop has messages", "+OK\r\n1 100\r\n2 200\r\n3 300\r\n4 400\r\n.\r\n",
         "Server: risposta non valida: 4 400"},
        {"a line past its limit", "+OK\r\n" + tooLong + "\r\n.\r\n", systemErrorText(EMSGSIZE).str()},
        {"the connection closes in the middle", "+OK\r\n1 100\r\n2 2", systemErrorText(ECONNRESET).str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogue d;
        d.greeting = "+OK\r\n";
        d.replies = {"+OK\r\n", "+OK\r\n", "+OK 3 600\r\n", c.listing};
        d.closeAtEnd = std::string(c.name) == "the connection closes in the middle";
        FakeServer* server = d.start();
        Pop3Access access;
        access.setUp("casella", "127.0.0.1", "u", "p", server->port());
        std::vector<Listed> listed;
        EXPECT_NE(listLatest(access, 3, listed), 0);
        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(access.errorText().str(), c.error);
        EXPECT_FALSE(access.isConnected());
        EXPECT_EQ(d.finish(), (Lines{"USER u", "PASS p", "STAT", "LIST"}));
    }
}

// A listing that dribbles valid lines past its deadline is given up.
TEST(Pop3AccessDialogue, ASizeListingPastItsDeadlineIsGivenUp) {
    std::atomic<bool> clientGone{false};
    FakeServer server([&](FakeConnection& c) {
        c.reply("+OK");
        for (std::string line = c.readLine(); !line.empty(); line = c.readLine()) {
            if (line == "STAT") {
                c.reply("+OK 1000 100000");
            } else if (line == "LIST") {
                c.reply("+OK");
                for (int n = 1; n <= 1000 && !c.closed(); ++n) {
                    if (!c.send(std::to_string(n) + " 100\r\n")) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return;
            } else {
                c.reply(line == "CAPA" ? "-ERR" : "+OK");
            }
        }
    });
    Pop3Access access;
    access.setUp("casella", "127.0.0.1", "u", "p", server.port());
    access.client().setScanListingDeadline(100);
    std::vector<Listed> listed;
    EXPECT_EQ(listLatest(access, 1000, listed), ETIMEDOUT);
    EXPECT_EQ(access.errorText().str(), systemErrorText(ETIMEDOUT).str());
    EXPECT_FALSE(access.isConnected());
    server.join();
}

// A server that offers pipelining gets the listing's TOPs without waiting
// for each reply: this one answers none before it has all of them. A TOP
// refused in the middle ends the listing with the server's reply; the
// replies still on the way are read away, so the next command reads its own.
TEST(Pop3AccessDialogue, PipelinedTopsAndARefusalInTheMiddle) {
    Lines commands;
    FakeServer server([&](FakeConnection& c) {
        c.reply("+OK");
        std::vector<std::string> tops;
        for (std::string line = c.readLine(); !line.empty(); line = c.readLine()) {
            commands.push_back(line);
            if (line == "CAPA") {
                c.send("+OK\r\nPIPELINING\r\n.\r\n");
            } else if (line == "STAT") {
                c.reply("+OK 4 1000");
            } else if (line == "LIST") {
                c.send("+OK\r\n1 10\r\n2 20\r\n3 30\r\n4 40\r\n.\r\n");
            } else if (line.rfind("TOP ", 0) == 0) {
                tops.push_back(line);
                if (tops.size() < 4) continue;
                c.send(top("one") + "-ERR gone\r\n" + top("three") + top("four"));
            } else if (line == "NOOP") {
                c.reply("+OK still here");
            } else {
                c.reply("+OK");
            }
        }
    });
    Pop3Access access;
    access.setUp("casella", "127.0.0.1", "u", "p", server.port());
    access.client().setTimeouts(5000, 5000);   // a client waiting for each reply fails here
    std::vector<Listed> listed;
    EXPECT_EQ(listLatest(access, 4, listed), kResultNegative);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].subject, "one");
    EXPECT_EQ(listed[0].size, 10);
    EXPECT_EQ(access.errorText().str(), "Server: -ERR gone");
    EXPECT_TRUE(access.ping());
    EXPECT_EQ(access.client().reply().str(), "+OK still here");
    access.abort();
    server.join();
    EXPECT_EQ(commands, (Lines{"CAPA", "USER u", "PASS p", "STAT", "LIST", "TOP 1 0", "TOP 2 0", "TOP 3 0", "TOP 4 0",
                               "NOOP"}));
}

// A pipelined reply that the server leaves unfinished past the time limit
// may still come later, whole or in part: no line read after it can be told
// to be whose, so the connection is closed rather than read on out of step.
TEST(Pop3AccessDialogue, APipelinedReplyCutByTheTimeLimitClosesTheConnection) {
    FakeServer server([&](FakeConnection& c) {
        c.reply("+OK");
        for (std::string line = c.readLine(); !line.empty(); line = c.readLine()) {
            if (line == "CAPA") {
                c.send("+OK\r\nPIPELINING\r\n.\r\n");
            } else if (line == "STAT") {
                c.reply("+OK 3 300");
            } else if (line == "LIST") {
                c.send("+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n");
            } else if (line == "TOP 3 0") {
                c.send("+OK\r\nSubject: one\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(450));
                c.send("\r\n.\r\n" + top("two") + top("three"));
            } else if (line.rfind("TOP ", 0) != 0) {
                c.reply(line == "NOOP" ? "+OK still here" : "+OK");
            }
        }
    });
    Pop3Access access;
    access.setUp("casella", "127.0.0.1", "u", "p", server.port());
    access.client().setTimeouts(5000, 300);
    std::vector<Listed> listed;
    EXPECT_EQ(listLatest(access, 3, listed), ETIMEDOUT);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(access.errorText().str(), systemErrorText(ETIMEDOUT).str());
    EXPECT_FALSE(access.isConnected());
    EXPECT_FALSE(access.ping()) << access.client().reply().str();
    access.abort();
    server.join();
}

// Broken off by its caller (endHeaders), a pipelined listing leaves the
// conversation in step: the replies on the way are read away first.
TEST(Pop3AccessDialogue, APipelinedListingEndedEarlyLeavesTheConversationInStep) {
    Dialogue d;
    d.greeting = "+OK\r\n";
    d.answerProbe = false;
    d.replies = {"+OK\r\nPIPELINING\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 300\r\n",
                 "+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n", top("one"), top("two"), top("three"),
                 "+OK\r\nSubject: two\r\n\r\nbody\r\n.\r\n"};
    FakeServer* server = d.start();
    Pop3Access access;
    access.setUp("casella", "127.0.0.1", "u", "p", server->port());
    ASSERT_EQ(access.connect(), 0);
    ASSERT_EQ(access.login(), 0);
    ASSERT_EQ(access.status(), 0);
    ASSERT_EQ(access.selectLatest(3), 0);
    EXPECT_FALSE(access.nextHeaderReady()) << "nothing is on the way before the listing starts";
    Message message;
    int32_t number = 0;
    bool done = false;
    ASSERT_EQ(access.nextHeader(1, message, number, done), 0);
    EXPECT_EQ(message.subject.str(), "one");
    // The next reply is on its way without being asked for: the worker need
    // not hand over what it listed before taking it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!access.nextHeaderReady() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_TRUE(access.nextHeaderReady());
    EXPECT_EQ(access.endHeaders(), 0);
    ASSERT_EQ(access.retrieve(2), 0);
    Lines lines;
    String line;
    while (access.readLine(line)) lines.push_back(line.str());
    EXPECT_EQ(lines, (Lines{"Subject: two", "", "body"}));
    access.abort();
    EXPECT_EQ(d.finish(), (Lines{"CAPA", "USER u", "PASS p", "STAT", "LIST", "TOP 1 0", "TOP 2 0", "TOP 3 0",
                                 "RETR 2"}));
}
