// A POP3 session against Dovecot.
#include <gtest/gtest.h>

#include "base/ResultCode.h"
#include "tests/net/ServerHelpers.h"

namespace {

// Numbers the lines from 1, so a shorter body is an exact prefix of a longer one with the same
// prefix text. The TOP check below relies on this: bodyOf(200) must equal the first 200 lines of
// the 300 that were dropped.
Lines bodyOf(int lines, const std::string& prefix) {
    Lines body;
    for (int i = 1; i <= lines; ++i) body.push_back(prefix + " " + std::to_string(i));
    return body;
}

// Takes the first list by value and appends to that copy, so header1 to header3 stay unchanged and
// can be reused in the expectations.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Pop3Server, Session) {
    MailUser user = MailUser::named("popuser");
    // The fixed message numbers and counts below hold only if the mailbox starts empty and the
    // three messages are numbered in the order they are dropped.
    emptyMailbox(user);
    const Lines header1 = {"From: Anna <anna@example.com>", "To: popuser@localhost", "Subject: first",
                           "Message-ID: <first@example.com>"};
    const Lines header2 = {"From: Bruno <bruno@example.com>", "Subject: long one"};
    const Lines header3 = {"From: Carla <carla@example.com>", "Subject: dots"};
    // The lone "." would end a POP3 response if it were not dot-stuffed. The other lines cover
    // further leading dots, an empty line, a very long line and a byte outside ASCII.
    const Lines body3 = {"line", ".", "..", ".leading dot", "", std::string(5000, 'w'), "caff\xe8 8-bit", "end"};
    dropIntoMaildir(user, concat(concat(header1, {""}), {"short body"}));
    dropIntoMaildir(user, concat(concat(header2, {""}), bodyOf(300, "body line")));
    dropIntoMaildir(user, concat(concat(header3, {""}), body3));

    Pop3Client client;
    ASSERT_TRUE(popLogin(client, user));
    ASSERT_EQ(client.stat(), 0);
    ASSERT_EQ(client.messageCount(), 3u);
    uint32_t size3 = 0;
    ASSERT_EQ(client.messageSize(3, size3), 0);
    size_t expected = 0;
    // The file holds bare LF, but each line counts with two end bytes and without dot-stuffing:
    // "line" adds 6 and "." adds 3.
    for (const std::string& l : concat(concat(header3, {""}), body3)) expected += l.size() + 2;
    EXPECT_EQ(size3, expected) << "LIST counts the lines with CR LF";

    // With zero body lines, TOP still returns the header and the empty line that closes it.
    ASSERT_EQ(client.top(1, 0), 0);
    EXPECT_EQ(readResponse(client), concat(header1, {""}));
    ASSERT_EQ(client.top(2, 200), 0);
    EXPECT_EQ(readResponse(client), concat(concat(header2, {""}), bodyOf(200, "body line")));
    ASSERT_EQ(client.retrieve(3), 0);
    EXPECT_EQ(readResponse(client), concat(concat(header3, {""}), body3));
    EXPECT_FALSE(client.readFailed());
    EXPECT_EQ(client.noop(), 0);
    // Only three messages exist, so the server refuses number 9. The session must survive that,
    // because the DELE below uses the same connection.
    EXPECT_EQ(client.retrieve(9), kResultNegative);
    EXPECT_EQ(client.errorText().str().rfind("Server: -ERR", 0), 0u) << client.errorText().str();

    // DELE takes effect at QUIT only: not after an abort.
    ASSERT_EQ(client.remove(1), 0);
    client.abort();
    Pop3Client again;
    ASSERT_TRUE(popLogin(again, user));
    ASSERT_EQ(again.stat(), 0);
    EXPECT_EQ(again.messageCount(), 3u);
    ASSERT_EQ(again.remove(1), 0);
    ASSERT_EQ(again.quit(), 0);
    Pop3Client third;
    ASSERT_TRUE(popLogin(third, user));
    ASSERT_EQ(third.stat(), 0);
    EXPECT_EQ(third.messageCount(), 2u);
    ASSERT_EQ(third.top(1, 0), 0);
    // After the committed delete the remaining messages are renumbered, so the former message 2
    // now answers as number 1.
    EXPECT_EQ(readResponse(third), concat(header2, {""}));
    EXPECT_EQ(third.quit(), 0);
}

TEST(Pop3Server, WrongPasswordGivesTwoAndTheServerLine) {
    MailUser user = MailUser::named("popuser");
    user.password = "wrong";
    Pop3Client client;
    const auto& servers = TestServers::get();
    // Sets the client up by hand because popLogin would record the expected login failure as a
    // test failure.
    client.setUp("pop", String(servers.value("POP3_HOST")), String(user.name), "wrong", servers.port("POP3_PORT"));
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.login(), kResultBadReply);
    EXPECT_EQ(client.errorText().str().rfind("Server: -ERR", 0), 0u) << client.errorText().str();
    // The error text quotes the server's line but must not reveal the password that was sent.
    EXPECT_EQ(client.errorText().str().find("wrong"), std::string::npos);
    client.quit();
}
