// Pop3Access and NntpAccess against Dovecot and INN: the operations the
// mail engine uses, with the header listing of the newest k messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <thread>
#include "base/ResultCode.h"
#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include "mail/Message.h"
#include "tests/net/ServerHelpers.h"

namespace {

// Fills in the access only. The server's host and port come from the test configuration, the
// credentials from the user the test has prepared. NewestHeadersAndMessages checks that the access
// is still unconnected after this, so each test calls connect() and then login() itself.
void setUpPop(Pop3Access& access, const MailUser& user) {
    const TestServers& servers = TestServers::get();
    access.setUp("casella", String(servers.value("POP3_HOST")), String(user.name), String(user.password),
                 servers.port("POP3_PORT"));
}

// Points the access at the server entry that wants a login, with the user and password to give it.
// The group takes the place a mailbox has in POP3, and login() is what selects it.
void setUpNews(NntpAccess& access, const std::string& group) {
    const TestServers& servers = TestServers::get();
    access.setUp("gruppo", String(servers.value("NNTP_AUTH_HOST")), String(group), servers.port("NNTP_AUTH_PORT"), true,
                 String(servers.value("NNTP_USER")), String(servers.value("NNTP_PASS")));
    access.client().setPrintTrace(false);
}

// What a test keeps of one listed header, copied out because listLatest reads each header into the
// same Message.
struct Listed {
    int32_t number;
    std::string subject;
    int64_t size;
};

// Runs one whole listing: selectLatest, then nextHeader with i counting from 1 until it reports
// done, then endHeaders. With k = 3 and enough messages, i = 1 to 3 each add an entry and i = 4
// only reports done, so calls becomes 4. Failures are noted with EXPECT, so the caller still gets
// whatever was collected.
std::vector<Listed> listLatest(MailboxAccess& access, int32_t k, int32_t* calls = nullptr) {
    std::vector<Listed> listed;
    EXPECT_EQ(access.selectLatest(k), 0) << access.errorText().str();
    Message message;
    bool done = false;
    int32_t i = 1;
    // The bound keeps a listing that never reports done from looping forever; it also limits this
    // helper to fewer than 100 messages.
    for (; i < 100; ++i) {
        int32_t number = 0;
        EXPECT_EQ(access.nextHeader(i, message, number, done), 0) << access.errorText().str();
        // Tested before storing, since the call that reports done brings no message with it.
        if (done) break;
        listed.push_back({number, message.subject.str(), message.size});
    }
    EXPECT_EQ(access.endHeaders(), 0);
    if (calls) *calls = i;
    return listed;
}

}  // namespace

TEST(Pop3AccessServer, NewestHeadersAndMessages) {
    MailUser user = MailUser::named("accessuser");
    emptyMailbox(user);
    // The mailbox was just emptied, so message n gets number n, and its subject and body repeat
    // that number for the checks below.
    for (int n = 1; n <= 12; ++n)
        dropIntoMaildir(user, {"From: a@example.com", "Subject: msg " + std::to_string(n), "", "body of " + std::to_string(n),
                               "second line"});
    Pop3Access access;
    setUpPop(access, user);
    EXPECT_FALSE(access.isConnected());
    ASSERT_EQ(access.connect(), 0) << access.errorText().str();
    ASSERT_EQ(access.login(), 0) << access.errorText().str();
    EXPECT_TRUE(access.isConnected());
    ASSERT_EQ(access.status(), 0);
    ASSERT_EQ(access.messageCount(), 12);

    int32_t calls = 0;
    // Of 12 messages the newest 3 are 10, 11 and 12, expected in ascending order.
    std::vector<Listed> listed = listLatest(access, 3, &calls);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(calls, 4) << "done is reported at i = 4";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i].number, 10 + i);
        EXPECT_EQ(listed[i].subject, "msg " + std::to_string(10 + i));
        EXPECT_GT(listed[i].size, 0);
    }
    // More new messages than there are: all of them, from 1.
    listed = listLatest(access, 20);
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed.front().number, 1);

    // The second argument is the number of body lines wanted: with 1, "second line" must not
    // arrive.
    ASSERT_EQ(access.fetchHeaders(4, 1), 0);
    EXPECT_EQ(readResponse(access), (Lines{"From: a@example.com", "Subject: msg 4", "", "body of 4"}));
    ASSERT_EQ(access.retrieve(5), 0);
    Message parsed;
    // Parsing takes the header lines and the blank line off the response, so readResponse below
    // finds only the body.
    parsed.parseHeaders(access);
    EXPECT_EQ(parsed.subject.str(), "msg 5");
    EXPECT_EQ(readResponse(access), (Lines{"body of 5", "second line"}));
    EXPECT_TRUE(access.atEnd());
    EXPECT_FALSE(access.readFailed());

    EXPECT_TRUE(access.ping());
    EXPECT_TRUE(access.canDelete());
    EXPECT_EQ(access.messageName(7).str(), "7");
    // Over POP3 a removal only marks the message; the orderly disconnect makes it final. That is
    // why the count of 11 is checked in a new session.
    ASSERT_EQ(access.remove(12), 0);
    ASSERT_EQ(access.disconnect(), 0);
    EXPECT_FALSE(access.isConnected());

    ASSERT_EQ(access.connect(), 0);
    ASSERT_EQ(access.login(), 0);
    ASSERT_EQ(access.status(), 0);
    EXPECT_EQ(access.messageCount(), 11);
    access.abort();
    EXPECT_FALSE(access.isConnected());
}

TEST(NntpAccessServer, NewestOverviewsAndArticles) {
    const std::string group = "local.access";
    {   // five more articles in the group
        // Posting goes through a separate client and server entry, without credentials, and is
        // finished before the access under test connects.
        NntpClient poster;
        const TestServers& servers = TestServers::get();
        poster.setUp("poster", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
        poster.setPrintTrace(false);
        ASSERT_EQ(poster.connect(), 0);
        // Makes the subjects of this run distinct from those of earlier runs, whose articles may
        // still be in the group.
        std::string tag = uniqueTag();
        for (int n = 1; n <= 5; ++n) {
            ASSERT_EQ(poster.post(), 0) << poster.errorText().str();
            for (const std::string& line :
                 {std::string("From: b@example.com"), "Newsgroups: " + group, "Subject: art " + std::to_string(n) + " " + tag,
                  std::string(""), std::string("line one"), std::string("line two"), std::string("line three")})
                ASSERT_TRUE(poster.postLine(line));
            ASSERT_EQ(poster.endPost(), 0) << poster.errorText().str();
        }
        poster.quit();
    }
    NntpAccess access;
    setUpNews(access, group);
    ASSERT_EQ(access.connect(), 0) << access.errorText().str();
    ASSERT_EQ(access.login(), 0) << access.errorText().str();   // GROUP, through AUTHINFO on demand
    EXPECT_EQ(access.status(), 0);
    // For a group this value serves as the highest article number, not as a tally of articles: the
    // checks below use it directly as the number of the newest one.
    int32_t highest = access.messageCount();
    ASSERT_GE(highest, 5);

    std::vector<Listed> listed = listLatest(access, 3);
    ASSERT_EQ(listed.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The three newest of the five posted articles are art 3, 4 and 5, at highest - 2, highest
        // - 1 and highest. This holds only while nobody else posts to the group.
        EXPECT_EQ(listed[i].number, highest - 2 + i);
        EXPECT_EQ(listed[i].subject.rfind("art " + std::to_string(3 + i) + " ", 0), 0u) << listed[i].subject;
    }

    // Newsgroups is the subscribed group.
    ASSERT_EQ(access.selectLatest(1), 0);
    Message message;
    int32_t number = 0;
    bool done = false;
    ASSERT_EQ(access.nextHeader(1, message, number, done), 0);
    EXPECT_EQ(message.newsgroups.str(), group);
    EXPECT_EQ(number, highest);
    // Broken off early: endHeaders leaves the connection usable.
    ASSERT_EQ(access.selectLatest(3), 0);
    // Reads one of the three overviews, so endHeaders has to deal with the two still unread. If
    // they stayed in the stream, the next command would take them for its answer.
    ASSERT_EQ(access.nextHeader(1, message, number, done), 0);
    EXPECT_EQ(access.endHeaders(), 0);

    // With no body lines requested, the blank line that separates headers from body must be
    // missing too.
    ASSERT_EQ(access.fetchHeaders(highest, 0), 0);
    Lines head = readResponse(access);
    EXPECT_TRUE(std::find(head.begin(), head.end(), "") == head.end());
    ASSERT_EQ(access.fetchHeaders(highest, 2), 0);
    Lines preview = readResponse(access);
    ASSERT_GE(preview.size(), 3u);
    // Only the tail is compared, because the server adds headers of its own to a posted article.
    EXPECT_EQ(Lines(preview.end() - 3, preview.end()), (Lines{"", "line one", "line two"}));
    EXPECT_FALSE(access.readFailed());
    ASSERT_EQ(access.retrieve(highest), 0);   // the connection is still in step
    Lines whole = readResponse(access);
    EXPECT_EQ(whole.back(), "line three");

    // Removal is refused with its own result code, and the ping below shows that the refusal
    // leaves the connection working.
    EXPECT_EQ(access.remove(highest), kResultNotOffered);
    EXPECT_FALSE(access.canDelete());
    EXPECT_TRUE(access.ping());
    EXPECT_TRUE(access.isConnected());
    EXPECT_EQ(access.disconnect(), 0);
    EXPECT_FALSE(access.isConnected());
}

TEST(Pop3AccessServer, AbortFromAnotherThreadEndsAWaitOnASilentServer) {
    // INN's reader port answers nothing to a line it does not expect before
    // the greeting is read... simpler: a local listener that never speaks.
    Socket listener;
    ASSERT_EQ(listener.create(), 0);
    // Port 0 lets the system pick a free port; getsockname below reads back which one, in network
    // byte order.
    listener.port = 0;
    ASSERT_EQ(listener.bind(), 0);
    // Nobody calls accept: the kernel completes the TCP handshake for a listening socket, so the
    // client connects and then hears nothing.
    ASSERT_EQ(listener.listen(), 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.handle(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    Pop3Access access;
    access.setUp("muta", "127.0.0.1", "u", "p", ntohs(address.sin_port));
    // The delay gives connect() time to get into its wait for the greeting, so the abort comes
    // from this thread while the main one is blocked.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        access.abort();
    });
    auto start = std::chrono::steady_clock::now();
    int32_t rc = access.connect();   // connected, then waits for a greeting that never comes
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stopper.join();
    // The abort must show up as this particular error, not as a timeout or an ordinary
    // disconnection.
    EXPECT_EQ(rc, ECONNABORTED);
    EXPECT_FALSE(access.isConnected());
    std::printf("connect ended %.1f ms after start (abort at 100 ms)\n", ms);
}

// Messages marked with DELE keep their numbers until QUIT while STAT no
// longer counts them: the newest are still found by number, whether the
// marked one sits among them or where count - k + i would land.
TEST(Pop3AccessServer, NewestHeadersAfterDeletionsInTheSameSession) {
    // One row: the numbers to delete first, how many of the newest to ask for, and the numbers
    // expected. In the last row k = 9 exceeds the three messages left, so all three are listed.
    struct Case {
        std::vector<int32_t> deleted;
        int32_t k;
        std::vector<int32_t> listed;
    } cases[] = {
        {{4}, 1, {5}},          // count - k + i = 4: "-ERR Message is deleted"
        {{4}, 2, {3, 5}},
        {{2}, 2, {4, 5}},       // count - k + i = 3, 4: message 5 left out
        {{5, 4}, 2, {2, 3}},
        {{1, 3}, 9, {2, 4, 5}},
    };
    MailUser user = MailUser::named("accessuser");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.size());
        // Each row needs the numbers 1 to 5 afresh, whatever the row before left in the mailbox.
        emptyMailbox(user);
        for (int n = 1; n <= 5; ++n)
            dropIntoMaildir(user, {"From: a@example.com", "Subject: msg " + std::to_string(n), "", "body"});
        Pop3Access access;
        setUpPop(access, user);
        ASSERT_EQ(access.connect(), 0) << access.errorText().str();
        ASSERT_EQ(access.login(), 0) << access.errorText().str();
        // The deletions come before status(), so the count it fetches already leaves them out:
        // deleting 5 and 4 gives 3, although numbers up to 5 remain in use.
        for (int32_t n : c.deleted) ASSERT_EQ(access.remove(n), 0) << access.errorText().str();
        ASSERT_EQ(access.status(), 0);
        EXPECT_EQ(access.messageCount(), 5 - static_cast<int32_t>(c.deleted.size()));
        std::vector<int32_t> numbers;
        for (const Listed& listed : listLatest(access, c.k)) {
            numbers.push_back(listed.number);
            // The subject shows that the header really belongs to the number reported with it.
            EXPECT_EQ(listed.subject, "msg " + std::to_string(listed.number));
        }
        EXPECT_EQ(numbers, c.listed);
        access.abort();   // no QUIT: nothing is deleted
    }
    emptyMailbox(user);
}
