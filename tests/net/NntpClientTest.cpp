// NNTP against scripted servers: the 480 log-in rule, GROUP, XOVER and LIST
// parsing, NEWGROUPS dates, posting with dot-stuffing.
#include <gtest/gtest.h>

#include "base/ResultCode.h"
#include "mail/Message.h"
#include "net/NntpClient.h"
#include "tests/net/Dialogue.h"

using Lines = std::vector<std::string>;

namespace {

// The dialogue has to start first, because the client needs the port of the running server. The
// sink keeps the pointer to traces, so that vector must live as long as the client can still write
// to it.
void setUpClient(NntpClient& client, Dialogue& d, bool auth = true, const char* user = "nino",
                 std::vector<std::string>* traces = nullptr) {
    FakeServer* server = d.start();
    client.setUp("test", "127.0.0.1", server->port(), auth, user, "n3wspass");
    client.setPrintTrace(false);
    if (traces) client.setTraceSink([traces](std::string_view t) { traces->emplace_back(t); });
}

}  // namespace

// A 480 makes the client log in and repeat the refused command once. In the first case MODE READER
// gets 480, USER gets 381, PASS gets 281, and the second MODE READER gets the 200 that makes
// connect() return 0. A refused password (481) gives 2, a refused user name (482) gives 1, and a
// 281 straight after USER skips PASS.
TEST(NntpClient, LoginRetryOn480) {
    struct Case {
        bool auth;
        const char* user;
        std::vector<std::string> replies;
        int32_t result;
        Lines commands;
    };
    const Case cases[] = {
        {true, "nino", {"480 auth first\r\n", "381 more\r\n", "281 ok\r\n", "200 reader\r\n"}, 0,
         {"MODE READER", "AUTHINFO USER nino", "AUTHINFO PASS n3wspass", "MODE READER"}},
        // a second 480 is final: no second log-in
        {true, "nino", {"480 auth first\r\n", "381 more\r\n", "281 ok\r\n", "480 still not\r\n"}, 1,
         {"MODE READER", "AUTHINFO USER nino", "AUTHINFO PASS n3wspass", "MODE READER"}},
        {true, "nino", {"480 auth first\r\n", "381 more\r\n", "481 wrong\r\n"}, 2,
         {"MODE READER", "AUTHINFO USER nino", "AUTHINFO PASS n3wspass"}},
        {true, "nino", {"480 auth first\r\n", "482 no such user\r\n"}, 1, {"MODE READER", "AUTHINFO USER nino"}},
        {true, "nino", {"480 auth first\r\n", "281 no password needed\r\n", "200 reader\r\n"}, 0,
         {"MODE READER", "AUTHINFO USER nino", "MODE READER"}},
        {false, "nino", {"480 auth first\r\n"}, 1, {"MODE READER"}},       // no credentials to use
        {true, "", {"480 auth first\r\n"}, 1, {"MODE READER"}},
        {true, "nino", {"502 no reader\r\n"}, 1, {"MODE READER"}},          // only 480 starts a log-in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.back());
        Dialogue d;
        d.greeting = "200 news ready\r\n";
        d.replies = c.replies;
        // Declared before the client and so destroyed after it, since the client's sink writes
        // here.
        std::vector<std::string> traces;
        NntpClient client;
        setUpClient(client, d, c.auth, c.user, &traces);
        EXPECT_EQ(client.connect(), c.result);
        // finish() joins the server thread, which makes commands complete and free to read. The
        // script ends only when each reply has had its command: a client that sent too few and
        // stayed connected would leave this call waiting.
        EXPECT_EQ(d.finish(), c.commands);
        if (c.result == 1 && !c.auth) { EXPECT_EQ(client.errorText().str(), "Server: 480 auth first"); }
        // The password does go over the wire, as the expected commands show, but must not turn up
        // in a trace.
        for (const std::string& t : traces) EXPECT_EQ(t.find("n3wspass"), std::string::npos) << t;
    }
}

// The transit case takes four replies: its first list names MODE-READER, so after MODE READER the
// client asks for the capabilities again and then sends MODE READER a second time. The other cases
// get by with one round.
TEST(NntpClient, CapabilityRepliesWithoutEncryption) {
    // Whatever the answer to CAPABILITIES, a server that offers no STARTTLS
    // goes on to MODE READER; only 101 announces a list to read.
    const struct {
        const char* name;
        std::vector<std::string> replies;
        Lines commands;
    } cases[] = {
        {"unknown command", {"500 what?\r\n", "200 reader\r\n"}, {"CAPABILITIES", "MODE READER"}},
        {"a positive reply without a list", {"200 hello\r\n", "200 reader\r\n"}, {"CAPABILITIES", "MODE READER"}},
        {"a list without STARTTLS", {"101 list\r\nVERSION 2\r\nREADER\r\n.\r\n", "200 reader\r\n"},
         {"CAPABILITIES", "MODE READER"}},
        {"a transit server", {"101 list\r\nVERSION 2\r\nMODE-READER\r\n.\r\n", "200 reader\r\n",
                              "101 list\r\nVERSION 2\r\nREADER\r\n.\r\n", "200 reader\r\n"},
         {"CAPABILITIES", "MODE READER", "CAPABILITIES", "MODE READER"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogue d;
        // With the automatic answer off, CAPABILITIES uses up the first entry of replies and is
        // recorded in commands like the rest.
        d.answerProbe = false;
        d.greeting = "200 news ready\r\n";
        d.replies = c.replies;
        NntpClient client;
        setUpClient(client, d, false, "", nullptr);
        EXPECT_EQ(client.connect(), 0);
        EXPECT_FALSE(client.isEncrypted());
        EXPECT_EQ(d.finish(), c.commands);
    }
}

// The three numbers after 211 are the count, the first and the last article. All of them must be
// there and be numeric, so "211 12 3" and "211 x 3 4 g" give 2, while a plain refusal such as 411
// gives 1. An empty group is a success with three zeros.
TEST(NntpClient, GroupStatus) {
    struct Case { const char* reply; int32_t result; int32_t count, first, last; };
    const Case cases[] = {
        {"211 1234 3000 4233 local.test", 0, 1234, 3000, 4233},
        {"211 0 0 0 empty.group", 0, 0, 0, 0},
        {"211 12 3", 2, 0, 0, 0},
        {"211 x 3 4 g", 2, 0, 0, 0},
        {"411 no such group", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Dialogue d;
        d.greeting = "200 ok\r\n";
        // The first reply is used up by the MODE READER that connect() sends, the second by GROUP.
        d.replies = {"200 reader\r\n", std::string(c.reply) + "\r\n"};
        NntpClient client;
        setUpClient(client, d);
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.selectGroup("local.test"), c.result);
        if (c.result == 0) {
            EXPECT_EQ(client.groupCount(), c.count);
            EXPECT_EQ(client.firstArticle(), c.first);
            EXPECT_EQ(client.lastArticle(), c.last);
        }
        client.abort();
        EXPECT_EQ(d.finish(), (Lines{"MODE READER", "GROUP local.test"}));
    }
}

TEST(NntpClient, OverviewLinesOfAnyLength) {
    std::string references;
    for (int i = 0; i < 200; ++i) references += "<ref" + std::to_string(i) + "@example.com> ";
    // The blank after the last reference is dropped so that the same string can be sent and
    // expected. The entries take 19, 20 or 21 bytes by the digits of i, which makes 190 + 1800 +
    // 2100 - 1 = 4089 bytes.
    references.pop_back();   // over 4000 bytes: more than the old reply buffer
    Dialogue d;
    d.greeting = "200 ok\r\n";
    d.replies = {"200 reader\r\n",
                 "224 overview follows\r\n"
                 "4231\tplain\tA <a@x>\tMon, 5 Mar 2001 14:07:09 +0100\t<1@x>\t\t1820\t31\r\n"
                 "4232\t=?iso-8859-1?Q?caff=E8?=\tB <b@x>\tdate\t<2@x>\t" + references + "\t99999\t2\tXref: x\r\n"
                 ".\r\n"};
    NntpClient client;
    setUpClient(client, d);
    ASSERT_EQ(client.connect(), 0);
    // Three numbers are asked for but two lines come back: the list ends at its "." line, not
    // after a certain count.
    ASSERT_EQ(client.listOverviews(4231, 4233), 0);
    Message m;
    // nextOverview() returns 0 for a record and for the end of the list alike; only done tells
    // them apart.
    bool done = false;
    ASSERT_EQ(client.nextOverview(m, done), 0);
    ASSERT_FALSE(done);
    EXPECT_EQ(m.articleNumber, 4231);
    EXPECT_EQ(m.subject.str(), "plain");
    EXPECT_EQ(m.from.str(), "A <a@x>");
    EXPECT_EQ(m.date.str(), "Mon, 5 Mar 2001 14:07:09 +0100");
    EXPECT_EQ(m.messageId.str(), "<1@x>");
    EXPECT_EQ(m.references.str(), "");
    EXPECT_EQ(m.size, 1820);
    EXPECT_EQ(m.lineCount, 31);
    // The same Message is filled again, so each field checked below must replace the value of the
    // first record.
    ASSERT_EQ(client.nextOverview(m, done), 0);
    // The encoded word is decoded to the bytes of its own character set: =E8 becomes the single
    // byte E8, not a UTF-8 sequence.
    EXPECT_EQ(m.subject.str(), "caff\xe8");
    EXPECT_EQ(m.references.str(), references);
    EXPECT_EQ(m.size, 99999);
    EXPECT_EQ(m.lineCount, 2);
    // This call takes the "." line, which sets done and ends the multi-line mode, so the client
    // can send its next command.
    ASSERT_EQ(client.nextOverview(m, done), 0);
    EXPECT_TRUE(done);
    EXPECT_FALSE(client.multiLineMode());
    client.abort();
}

TEST(NntpClient, GroupListAndNewGroupsDate) {
    Dialogue d;
    d.greeting = "200 ok\r\n";
    d.replies = {"200 reader\r\n",
                 "215 list follows\r\nlocal.test 120 1 y\r\nlocal.mod 5 3 m\r\nbig.Y 0000000009 0000000001 Y\r\n"
                 "lonely.name\r\n.\r\n",
                 "231 new groups\r\n.\r\n"};
    NntpClient client;
    setUpClient(client, d);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.listGroups(), 0);
    GroupRecord g;
    bool done = false;
    ASSERT_EQ(client.nextGroup(g, done), 0);
    EXPECT_EQ(g.name.str(), "local.test");
    EXPECT_EQ(g.first, 120);
    EXPECT_EQ(g.second, 1);
    EXPECT_TRUE(g.postingAllowed);
    ASSERT_EQ(client.nextGroup(g, done), 0);
    EXPECT_FALSE(g.postingAllowed);
    ASSERT_EQ(client.nextGroup(g, done), 0);
    // Leading zeros do not change the base: 0000000009 is read as decimal 9.
    EXPECT_EQ(g.first, 9);
    EXPECT_TRUE(g.postingAllowed);
    // "lonely.name" has no numbers and is reported as a bad reply, but the list stays readable:
    // the next call goes on behind that line and finds the end.
    EXPECT_EQ(client.nextGroup(g, done), kResultBadReply);
    ASSERT_EQ(client.nextGroup(g, done), 0);
    EXPECT_TRUE(done);

    SystemTime since;
    since.year = 2001; since.month = 3; since.day = 5; since.hour = 14; since.minute = 7; since.second = 9;
    // A time argument turns LIST into NEWGROUPS with that date; the lines of the answer are read
    // through nextGroup() as before.
    ASSERT_EQ(client.listGroups(&since), 0);
    ASSERT_EQ(client.nextGroup(g, done), 0);
    EXPECT_TRUE(done);
    client.abort();
    EXPECT_EQ(d.finish(), (Lines{"MODE READER", "LIST", "NEWGROUPS 010305 140709"}));
}

// Each line sent needs an entry in replies, even where the server stays silent. The six empty ones
// belong to the six posted lines, and sending an empty string writes nothing, so the client sees
// no reply until the closing dot.
TEST(NntpClient, PostStuffsDotsAndEndsWithOneDot) {
    Dialogue d;
    d.greeting = "200 ok\r\n";
    // The text's lines get no reply of their own; the "." line gets 240.
    d.replies = {"200 reader\r\n", "340 send article\r\n", "", "", "", "", "", "", "240 article posted\r\n"};
    NntpClient client;
    setUpClient(client, d);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.post(), 0);
    for (const char* line : {"Newsgroups: local.test", "Subject: dots", "", ".", ".hidden", "after"})
        ASSERT_TRUE(client.postLine(line));
    // Sends the lone dot and reads the 240, the only reply after the 340.
    EXPECT_EQ(client.endPost(), 0);
    client.abort();
    // A line that starts with a dot gets one more: "." becomes ".." and ".hidden" becomes
    // "..hidden". Only the closing line is a single dot, so the text cannot end the article early.
    EXPECT_EQ(d.finish(), (Lines{"MODE READER", "POST", "Newsgroups: local.test", "Subject: dots", "", "..",
                                 "..hidden", "after", "."}));
}
