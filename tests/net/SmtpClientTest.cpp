// SMTP against scripted servers: the exact command sequence, multi-line
// replies, AUTH LOGIN codes and long credentials, dot-stuffing of the text.
#include <gtest/gtest.h>

#include "base/ResultCode.h"
#include "mail/Base64.h"
#include "net/SmtpClient.h"
#include "tests/net/FakeServer.h"

using Lines = std::vector<std::string>;

namespace {

// A server that answers each command with the next reply and, after a 354,
// reads the text up to the "." line before answering it.
struct SmtpScript {
    std::string greeting = "220 test ESMTP\r\n";
    // Replies are used up in order, one for each command or DATA text. A test must list exactly as
    // many as the client will wait for.
    std::vector<std::string> replies;
    Lines commands;
    std::string text;   // the DATA text as received, "." line included

    std::unique_ptr<FakeServer> server;
    // The handler captures this and reads the replies while it runs, so fill in the script before
    // calling start and keep the object in place until the server has ended. The port is known
    // only after this call.
    void start() {
        server = std::make_unique<FakeServer>([this](FakeConnection& c) {
            c.send(greeting);
            bool inText = false;
            for (const std::string& reply : replies) {
                if (inText) {
                    for (;;) {
                        std::string line = c.readLine();
                        // Puts back the CR LF that readLine removed, so the recorded text can be
                        // compared with the bytes on the wire. Stuffed dots are kept as they came.
                        text += line + "\r\n";
                        // An empty line is legal inside a message, so it ends the loop only when
                        // c.received is empty too. Without the closing checks, a client that
                        // vanished before "." would keep the loop running.
                        if (line == "." || c.closed() || (line.empty() && c.received.size() == 0)) break;
                    }
                    // The whole text becomes one entry, which keeps its place in the command order
                    // visible without copying its lines into the list.
                    commands.push_back("<text>");
                } else {
                    std::string line = c.readLine();
                    // An empty line with nothing received means that no command came. Returning
                    // here keeps a false entry out of commands.
                    if (line.empty() && c.received.empty()) return;
                    commands.push_back(line);
                }
                c.send(reply);
                inText = reply.rfind("354", 0) == 0;
            }
        });
    }
    // Joins first because the handler fills commands and text while the test runs; reading them
    // earlier would race with it. The result refers to the script's own list, so it must not
    // outlive the script.
    Lines& finish() { server->join(); return commands; }
};

}  // namespace

TEST(SmtpClient, PlainSubmissionIsExactlyTheseCommands) {
    SmtpScript s;
    // A hyphen after the code announces another line, a space marks the last. If the client
    // stopped at the first line, the rest would be taken for the reply to EHLO and every later
    // reply would be one step off.
    s.greeting = "220-mail.example ESMTP\r\n220-second line\r\n220 last\r\n";
    s.replies = {"250-mail.example\r\n250-PIPELINING\r\n250 8BITMIME\r\n", "250 2.1.0 Ok\r\n", "250 2.1.5 Ok\r\n",
                 "250 2.1.5 Ok\r\n", "354 End data with <CR><LF>.<CR><LF>\r\n", "250 2.0.0 Ok: queued\r\n",
                 "221 2.0.0 Bye\r\n"};
    s.start();
    SmtpClient client;
    client.setUp("test", "127.0.0.1", s.server->port(), false, "", "");
    ASSERT_EQ(client.connect("domain"), 0);
    EXPECT_EQ(client.reply().str(), "250 8BITMIME") << "a reply is read through its last line";
    ASSERT_EQ(client.mailFrom("anna@example.com"), 0);
    ASSERT_EQ(client.rcptTo("bruno@example.com"), 0);
    ASSERT_EQ(client.rcptTo("carla@example.com"), 0);
    ASSERT_EQ(client.data(), 0);
    size_t count = 0;
    ASSERT_TRUE(client.writeLine("Subject: dots", count));
    ASSERT_TRUE(client.writeLine("", count));
    ASSERT_TRUE(client.writeLine(".a", count));
    // The count covers the last call alone, as sent: ".a" goes out as "..a" plus CR LF, which is 5
    // bytes.
    EXPECT_EQ(count, 5u);
    ASSERT_TRUE(client.writeLine(".", count));
    std::string longLine(100000, 'L');
    ASSERT_TRUE(client.writeLine(longLine, count));
    // Each bare LF or CR inside the value must become a CR LF, and each resulting line must be
    // dot-stuffed. Otherwise the inner "." would end the message and QUIT would be read as a
    // command.
    ASSERT_TRUE(client.writeLine("bare\n.\nQUIT\rcr", count));   // from a file with other line ends
    // The pieces are "bare" with 6 bytes, ".." with 4, "QUIT" with 6 and "cr" with 4, line ends
    // included, which makes 20.
    EXPECT_EQ(count, 20u);
    ASSERT_TRUE(client.writeLine("last", count));
    ASSERT_EQ(client.endData(), 0);
    EXPECT_EQ(client.quit(), 0);
    EXPECT_EQ(s.finish(), (Lines{"EHLO domain", "MAIL FROM:<anna@example.com>", "RCPT TO:<bruno@example.com>",
                                 "RCPT TO:<carla@example.com>", "DATA", "<text>", "QUIT"}));
    // The long line must arrive unbroken, and the final "." comes from endData, not from a
    // writeLine call.
    EXPECT_EQ(s.text, "Subject: dots\r\n\r\n..a\r\n..\r\n" + longLine + "\r\nbare\r\n..\r\nQUIT\r\ncr\r\nlast\r\n.\r\n");
}

TEST(SmtpClient, AuthLoginCodes) {
    struct Case {
        std::vector<std::string> replies;   // to EHLO, AUTH LOGIN, user, password
        // 0 is success, 1 a refusal before the password is sent, and 2 a password reply other than
        // 235. Even the positive 250 in the third case gives 2.
        int32_t result;
        size_t commands;                    // how many commands were sent before the close
    };
    const Case cases[] = {
        {{"250 hi\r\n", "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 2.7.0 Authentication successful\r\n"}, 0, 4},
        {{"250 hi\r\n", "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "535 5.7.8 Error: authentication failed\r\n"}, 2, 4},
        {{"250 hi\r\n", "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "250 odd but positive\r\n"}, 2, 4},
        {{"250 hi\r\n", "502 5.5.1 not implemented\r\n"}, 1, 2},
        {{"250 hi\r\n", "334 VXNlcm5hbWU6\r\n", "501 bad user\r\n"}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.back());
        SmtpScript s;
        s.replies = c.replies;
        s.start();
        SmtpClient client;
        std::vector<std::string> traces;
        // Copies each trace into a string, since a string_view does not own its characters and the
        // traces are searched after the session.
        client.setTraceSink([&](std::string_view t) { traces.emplace_back(t); });
        client.setUp("test", "127.0.0.1", s.server->port(), true, "anna", "pa55word");
        EXPECT_EQ(client.connect(), c.result);
        Lines& sent = s.finish();
        ASSERT_EQ(sent.size(), c.commands);
        EXPECT_EQ(sent[0], "EHLO domain");
        EXPECT_EQ(sent[1], "AUTH LOGIN");
        // The refused cases stop after two or three commands, so the later entries are looked at
        // only if they exist.
        if (sent.size() > 2) { EXPECT_EQ(sent[2], encodeBase64("anna", 4).str()); }
        if (sent.size() > 3) { EXPECT_EQ(sent[3], encodeBase64("pa55word", 8).str()); }
        if (c.result != 0) {
            // The last reply is the one that failed. Cutting 2 characters removes its CR LF, so
            // the last case expects "Server: 501 bad user".
            EXPECT_EQ(client.errorText().str(), "Server: " + c.replies.back().substr(0, c.replies.back().size() - 2));
        }
        // The password must stay out of the traces in its encoded form too, because base64 can be
        // reversed by anyone who reads them.
        for (const std::string& t : traces) {
            EXPECT_EQ(t.find("pa55word"), std::string::npos);
            EXPECT_EQ(t.find(encodeBase64("pa55word", 8).str()), std::string::npos);
        }
    }
}

TEST(SmtpClient, LongUserAndPasswordAreEncodedWhole) {
    // Base64 turns 300 bytes into 400 characters and 500 bytes into 668. Each must travel as a
    // single line: if the client cut or wrapped the value, decoding the received line would give
    // back less than was set.
    std::string user(300, 'u'), password(500, 'p');
    SmtpScript s;
    s.replies = {"250 hi\r\n", "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n"};
    s.start();
    SmtpClient client;
    client.setUp("test", "127.0.0.1", s.server->port(), true, String(user), String(password));
    ASSERT_EQ(client.connect(), 0);
    Lines& sent = s.finish();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(decodeBase64(sent[2]).str(), user);
    EXPECT_EQ(decodeBase64(sent[3]).str(), password);
}

TEST(SmtpClient, RefusedStepsGiveOne) {
    // Step 1 is the sender, 2 the recipient, 3 the DATA command and 4 the end of the text. The
    // last reply in each row is the refusal for that step.
    struct Case { std::vector<std::string> replies; int step; };   // step that is refused
    const Case cases[] = {
        {{"250 hi\r\n", "550 no sender\r\n"}, 1},
        {{"250 hi\r\n", "250 ok\r\n", "554 no recipient\r\n"}, 2},
        {{"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "451 not now\r\n"}, 3},
        {{"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "552 too big\r\n"}, 4},
    };
    for (const Case& c : cases) {
        SmtpScript s;
        s.replies = c.replies;
        s.start();
        SmtpClient client;
        client.setUp("test", "127.0.0.1", s.server->port(), false, "", "");
        ASSERT_EQ(client.connect(), 0);
        int32_t rc = client.mailFrom("a@b");
        // Each step runs only if the one before it succeeded and the script still has a reply for
        // it. With step 2, the sender gets 250, the recipient gets 554, and nothing more is sent
        // that would wait for an answer.
        if (c.step > 1 && rc == 0) rc = client.rcptTo("c@d");
        if (c.step > 2 && rc == 0) rc = client.data();
        if (c.step > 3 && rc == 0) {
            client.writeLine("text");
            rc = client.endData();
        }
        EXPECT_EQ(rc, kResultNegative) << c.step;
        EXPECT_EQ(client.errorText().str().rfind("Server: ", 0), 0u);
        client.abort();
    }
    // With no replies listed, the server sends its greeting and is done. The refusal must
    // therefore be recognised from the greeting itself, and its line becomes the error text.
    SmtpScript greeting;
    greeting.greeting = "554 go away\r\n";
    greeting.start();
    SmtpClient client;
    client.setUp("test", "127.0.0.1", greeting.server->port(), false, "", "");
    EXPECT_EQ(client.connect(), kResultNegative);
    EXPECT_EQ(client.errorText().str(), "Server: 554 go away");
}

TEST(SmtpClient, LineEndsInsideAValueNeverReachTheServer) {
    SmtpScript s;
    s.replies = {"250 hi\r\n", "250 ok\r\n"};
    s.start();
    SmtpClient client;
    client.setUp("test", "127.0.0.1", s.server->port(), false, "", "");
    ASSERT_EQ(client.connect(), 0);
    // Sent as it stands, this value would form two command lines and smuggle in a recipient. The
    // client must refuse it with EINVAL before writing anything.
    EXPECT_EQ(client.mailFrom("a@b>\r\nRCPT TO:<victim@example.com"), EINVAL);
    // A lone LF is enough to be refused, not just the pair CR LF.
    EXPECT_EQ(client.mailFrom(String(std::string("a@b\nx", 5))), EINVAL);
    // The script has one reply left after EHLO. That this call receives it, and that the list
    // below holds a single MAIL line, shows that the refused calls sent nothing and left the
    // connection usable.
    EXPECT_EQ(client.mailFrom("a@b"), 0);
    client.abort();
    EXPECT_EQ(s.finish(), (Lines{"EHLO domain", "MAIL FROM:<a@b>"}));
}
