// Submissions to Postfix, with and without AUTH LOGIN, fetched back from
// Dovecot: the text arrives byte for byte below the servers' trace headers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "base/ResultCode.h"
#include "net/SmtpClient.h"
#include "tests/net/ServerHelpers.h"

namespace {

// The tag gives each message its own Message-ID. The body gathers what transport could alter: a
// lone dot, leading dots, an empty line, bytes above ASCII, and a line of 990 characters, just
// under the 998 that mail standards allow.
Lines messageText(const std::string& tag, const std::string& how) {
    return {"From: Anna <anna@example.com>",
            "To: smtpuser@localhost",
            "Subject: submitted " + how,
            "Date: Tue, 22 Dec 2026 06:00:00 +0100",
            "Message-ID: <" + tag + "@example.com>",
            "",
            "first line",
            ".",
            "..two dots",
            ".leading dot",
            "",
            std::string(990, 'x'),
            "caff\xe8 8-bit \x80",
            "last line"};
}

// Runs one whole submission and returns the first non-zero result; each later step is skipped once
// rc is set. On success *error is left as it was.
int32_t submit(int port, bool authenticate, const std::string& user, const std::string& password,
               const Lines& text, std::string* error) {
    SmtpClient client;
    client.setUp("smtp", String(TestServers::get().value("SMTP_HOST")), port, authenticate, String(user),
                 String(password));
    int32_t rc = client.connect("domain");
    if (rc == 0) rc = client.mailFrom("anna@example.com");
    if (rc == 0) rc = client.rcptTo("smtpuser@localhost");
    if (rc == 0) rc = client.data();
    // A failed write may leave no system error behind, so 1 stands in for it and the failure
    // cannot pass as 0.
    for (const std::string& line : text)
        if (rc == 0 && !client.writeLine(line)) rc = client.lastError() ? client.lastError() : 1;
    if (rc == 0) rc = client.endData();
    // Copies the error text before quit, which runs another command on the same client and could
    // replace it.
    if (rc != 0) *error = client.errorText().str();
    // A refused command can leave the connection open, so the session is still ended with QUIT;
    // after a failed connect there may be nothing to close.
    if (client.socket().isOpen()) client.quit();
    return rc;
}

// Waits until the mailbox holds `count` messages (Postfix delivers on its own time).
bool waitForMessages(const MailUser& user, uint32_t count) {
    // Up to 200 tries with pauses of 50 ms give about 10 seconds, plus the time of the sessions.
    // Each try logs in anew because a POP3 session keeps the message list it had at login.
    for (int i = 0; i < 200; ++i) {
        Pop3Client client;
        if (!popLogin(client, user)) return false;
        EXPECT_EQ(client.stat(), 0);
        uint32_t have = client.messageCount();
        client.quit();
        // More messages than expected also gives false, as a stray one would upset the fixed
        // numbers the test reads next.
        if (have >= count) return have == count;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A line that starts with a space or tab continues the folded header above it. An empty line is no
// trace header, so a blank line inserted above the text would be noticed.
bool isTraceHeader(const std::string& line) {
    return line.rfind("Return-Path:", 0) == 0 || line.rfind("Delivered-To:", 0) == 0 ||
           line.rfind("X-Original-To:", 0) == 0 ||
           line.rfind("Received:", 0) == 0 || (!line.empty() && (line[0] == ' ' || line[0] == '\t'));
}

}  // namespace

TEST(SmtpServer, SubmissionsArriveByteForByte) {
    const TestServers& servers = TestServers::get();
    MailUser user = MailUser::named("smtpuser");
    emptyMailbox(user);
    std::string tag = uniqueTag();
    // Different tags and subjects make the two texts distinct, so neither can be mistaken for the
    // other when the arrivals are searched.
    Lines plain = messageText(tag + ".plain", "without AUTH");
    Lines authenticated = messageText(tag + ".auth", "with AUTH LOGIN");
    std::string error;
    ASSERT_EQ(submit(servers.port("SMTP_PORT"), false, "", "", plain, &error), 0) << error;
    ASSERT_EQ(submit(servers.port("SUBMISSION_PORT"), true, user.name, user.password, authenticated, &error), 0)
        << error;
    ASSERT_TRUE(waitForMessages(user, 2));

    Pop3Client client;
    ASSERT_TRUE(popLogin(client, user));
    ASSERT_EQ(client.stat(), 0);
    std::vector<Lines> arrived;
    // Fetches both messages before comparing, because delivery order need not follow the order of
    // submission.
    for (int32_t n = 1; n <= 2; ++n) {
        ASSERT_EQ(client.retrieve(n), 0);
        arrived.push_back(readResponse(client));
    }
    client.quit();
    for (const Lines* sent : {&plain, &authenticated}) {
        bool found = false;
        for (const Lines& got : arrived) {
            // A message shorter than the sent text cannot contain it, and the iterator arithmetic
            // below would step before its beginning.
            if (got.size() < sent->size()) continue;
            // The servers add their lines on top, so the sent text must be the exact tail. If 20
            // lines arrive for the 14 sent, the last 14 must match and the first 6 must be trace
            // headers.
            Lines tail(got.end() - static_cast<long>(sent->size()), got.end());
            if (tail != *sent) continue;
            found = true;
            for (auto it = got.begin(); it != got.end() - static_cast<long>(sent->size()); ++it)
                EXPECT_TRUE(isTraceHeader(*it)) << "only the servers' trace lines stand above the text: " << *it;
        }
        // Index 2 is the Subject line, which tells in the failure message which submission is
        // missing.
        EXPECT_TRUE(found) << (*sent)[2];
    }
}

TEST(SmtpServer, SubmissionPortWantsTheRightPassword) {
    const TestServers& servers = TestServers::get();
    MailUser user = MailUser::named("smtpuser");
    std::string error;
    Lines text = messageText(uniqueTag(), "refused");
    // A rejected password gives kResultBadReply, while the refused sender or recipient below gives
    // kResultNegative. Both attempts can share one text since neither gets as far as sending it.
    EXPECT_EQ(submit(servers.port("SUBMISSION_PORT"), true, user.name, "not-the-password", text, &error), kResultBadReply);
    EXPECT_EQ(error.rfind("Server: 535", 0), 0u) << error;
    EXPECT_EQ(error.find("not-the-password"), std::string::npos);
    // Without AUTH the submission port refuses the sender or the recipient.
    EXPECT_EQ(submit(servers.port("SUBMISSION_PORT"), false, "", "", text, &error), kResultNegative);
    // Checks only the first digit, because the exact code depends on which of the two commands the
    // server refuses.
    EXPECT_EQ(error.rfind("Server: 5", 0), 0u) << error;
}
