// An NNTP session against INN: reader mode, posting an article with dotted
// lines and reading it back through XOVER, HEAD and ARTICLE, the group lists,
// and the port that requires AUTHINFO.
#include <gtest/gtest.h>

#include "base/ResultCode.h"
#include "mail/Message.h"
#include "net/NntpClient.h"
#include "tests/net/ServerHelpers.h"

namespace {

// authPort chooses the server and authenticate whether the client may log in. They are separate,
// so a test can reach the port that requires a log-in without using credentials. The user name is
// passed in both cases.
void setUpNews(NntpClient& client, bool authPort, bool authenticate, const std::string& password) {
    const TestServers& servers = TestServers::get();
    client.setUp("news", String(servers.value(authPort ? "NNTP_AUTH_HOST" : "NNTP_HOST")),
                 servers.port(authPort ? "NNTP_AUTH_PORT" : "NNTP_PORT"),
                 authenticate, String(servers.value("NNTP_USER")), String(password));
    client.setPrintTrace(false);
}

}  // namespace

TEST(NntpServer, PostAndReadBack) {
    NntpClient client;
    setUpNews(client, false, false, "");
    ASSERT_EQ(client.connect(), 0) << client.errorText().str();
    ASSERT_EQ(client.selectGroup("local.net"), 0) << client.errorText().str();
    // The highest number before posting; the article is found later by a number above it.
    int32_t before = client.lastArticle();

    // Makes subject and Message-ID unique for each run, because a news server refuses an article
    // whose Message-ID it already has.
    std::string tag = uniqueTag();
    const Lines header = {"From: Anna <anna@example.com>", "Newsgroups: local.net", "Subject: post " + tag,
                          "Message-ID: <" + tag + "@example.com>"};
    // Lines that break if dots are not stuffed and unstuffed: a bare "." would end the article at
    // the second line. The 3000 characters test a long line, the empty string a blank line inside
    // the body.
    const Lines body = {"first", ".", ".. two", ".leading", "", std::string(3000, 'n'), "last"};
    ASSERT_EQ(client.post(), 0) << client.errorText().str();
    for (const Lines* part : {&header, &body}) {
        for (const std::string& line : *part) ASSERT_TRUE(client.postLine(line));
        // The blank line that ends the header goes between the two parts, not after the body.
        if (part == &header) { ASSERT_TRUE(client.postLine("")); }
    }
    ASSERT_EQ(client.endPost(), 0) << client.errorText().str();

    // lastArticle() holds what the last GROUP reply said, so the group has to be selected again to
    // see the new article.
    ASSERT_EQ(client.selectGroup("local.net"), 0);
    int32_t number = client.lastArticle();
    ASSERT_GT(number, before);

    ASSERT_EQ(client.listOverviews(number, number), 0);
    Message overview;
    bool done = false;
    ASSERT_EQ(client.nextOverview(overview, done), 0);
    ASSERT_FALSE(done);
    EXPECT_EQ(overview.articleNumber, number);
    EXPECT_EQ(overview.subject.str(), "post " + tag);
    EXPECT_EQ(overview.messageId.str(), "<" + tag + "@example.com>");
    // The server counts the lines of the body alone: 7 here, without the header or the blank line
    // after it.
    EXPECT_EQ(overview.lineCount, static_cast<int32_t>(body.size()));
    // Reads the end of the list, so that the next reply on the connection is the one to HEAD.
    ASSERT_EQ(client.nextOverview(overview, done), 0);
    EXPECT_TRUE(done);

    ASSERT_EQ(client.fetchHead(number), 0);
    Lines head = readResponse(client);
    EXPECT_NE(std::find(head.begin(), head.end(), "Subject: post " + tag), head.end());
    EXPECT_TRUE(std::find(head.begin(), head.end(), "") == head.end()) << "HEAD gives no body";

    ASSERT_EQ(client.fetchArticle(number), 0);
    Lines article = readResponse(client);
    // The first blank line is the end of the header. The body's own blank line comes later and
    // stays in the part compared.
    auto blank = std::find(article.begin(), article.end(), "");
    ASSERT_NE(blank, article.end());
    EXPECT_EQ(Lines(blank + 1, article.end()), body) << "the body comes back as posted";
    EXPECT_EQ(client.fetchArticle(999999), kResultNegative);
    // rfind with position 0 can match only at the start, so this tests for a prefix. The refusal
    // leaves the session usable, as the quit() below shows.
    EXPECT_EQ(client.errorText().str().rfind("Server: 423", 0), 0u) << client.errorText().str();
    EXPECT_EQ(client.quit(), 0);
}

TEST(NntpServer, GroupListsAndNewGroups) {
    NntpClient client;
    setUpNews(client, false, false, "");
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.listGroups(), 0);
    GroupRecord g;
    bool done = false;
    bool sawNet = false;
    // The loop also stops on an error, which is why done is checked afterwards. sawNet takes the
    // posting flag, so a group that is listed but closed to posting fails the test too.
    while (client.nextGroup(g, done) == 0 && !done)
        if (g.name.equals("local.net")) sawNet = g.postingAllowed;
    EXPECT_TRUE(done);
    EXPECT_TRUE(sawNet);

    SystemTime old;
    old.year = 2001; old.month = 3; old.day = 5; old.hour = 14; old.minute = 7; old.second = 9;
    // With a date this old the server's own groups count as new. At least two under "local." must
    // come, and others do no harm.
    ASSERT_EQ(client.listGroups(&old), 0);
    int created = 0;
    while (client.nextGroup(g, done) == 0 && !done)
        if (g.name.startsWith("local.")) ++created;
    EXPECT_TRUE(done);
    EXPECT_GE(created, 2);

    SystemTime future = SystemTime::now();   // the last second of today: no group is that new
    future.hour = 23; future.minute = 59; future.second = 59;
    ASSERT_EQ(client.listGroups(&future), 0);
    int later = 0;
    while (client.nextGroup(g, done) == 0 && !done) ++later;
    EXPECT_EQ(later, 0);
    client.quit();
}

TEST(NntpServer, AuthinfoOnDemand) {
    const TestServers& servers = TestServers::get();
    {   // credentials given: the 480 of GROUP leads to AUTHINFO and the retry
        NntpClient client;
        setUpNews(client, true, true, servers.value("NNTP_PASS"));
        ASSERT_EQ(client.connect(), 0) << client.errorText().str();
        EXPECT_EQ(client.selectGroup("local.net"), 0) << client.errorText().str();
        client.quit();
    }
    {   // wrong password: a bad reply, without the password in the text
        NntpClient client;
        setUpNews(client, true, true, "bad-news-pass");
        // The server may ask for the log-in at MODE READER or only at GROUP, so the result comes
        // from whichever call fails first.
        int32_t rc = client.connect();
        if (rc == 0) rc = client.selectGroup("local.net");
        // A refused password (481) counts as a bad reply, whereas a 480 that cannot be answered,
        // in the next block, is a negative one.
        EXPECT_EQ(rc, kResultBadReply);
        EXPECT_EQ(client.errorText().str().rfind("Server: 481", 0), 0u) << client.errorText().str();
        EXPECT_EQ(client.errorText().str().find("bad-news-pass"), std::string::npos);
        client.abort();
    }
    {   // no credentials: the 480 stands
        NntpClient client;
        setUpNews(client, true, false, "");
        int32_t rc = client.connect();
        if (rc == 0) rc = client.selectGroup("local.net");
        EXPECT_EQ(rc, kResultNegative);
        EXPECT_EQ(client.errorText().str().rfind("Server: 480", 0), 0u) << client.errorText().str();
        client.abort();
    }
}
