// The exact commands of the accesses' header listings, against scripted servers.
#include <gtest/gtest.h>

#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include "mail/Message.h"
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

TEST(Pop3AccessDialogue, HeadersOfTheNewestOldestFirst) {
    Dialogue d;
    d.greeting = "+OK\r\n";
    d.replies = {"+OK\r\n", "+OK\r\n", "+OK 12 9999\r\n",
                 "+OK 11 300\r\n", "+OK\r\nSubject: eleven\r\n\r\n.\r\n",
                 "-ERR no LIST today\r\n", "+OK\r\nSubject: twelve\r\n\r\n.\r\n"};
    FakeServer* server = d.start();
    Pop3Access access;
    access.setUp("casella", "127.0.0.1", "u", "p", server->port());
    ASSERT_EQ(access.connect(), 0);
    ASSERT_EQ(access.login(), 0);
    ASSERT_EQ(access.status(), 0);
    ASSERT_EQ(access.selectLatest(2), 0);
    Message message;
    int32_t number = 0;
    bool done = false;
    ASSERT_EQ(access.nextHeader(1, message, number, done), 0);
    EXPECT_EQ(number, 11);
    EXPECT_EQ(message.subject.str(), "eleven");
    EXPECT_EQ(message.size, 300);
    ASSERT_EQ(access.nextHeader(2, message, number, done), 0);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(message.subject.str(), "twelve");
    EXPECT_EQ(message.size, 0) << "a refused LIST gives size 0";
    ASSERT_EQ(access.nextHeader(3, message, number, done), 0);
    EXPECT_TRUE(done);
    access.abort();
    EXPECT_EQ(d.finish(), (Lines{"USER u", "PASS p", "STAT", "LIST 11", "TOP 11 0", "LIST 12", "TOP 12 0"}));
}
