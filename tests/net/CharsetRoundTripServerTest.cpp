// What the user types reaches another mail program whole: a message composed
// with the charset chosen for its text, submitted to Postfix, fetched back from
// Dovecot and decoded by Python's email package gives exactly the typed text;
// and the program itself shows it the same way again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "base/FileStream.h"
#include "base/StringStream.h"
#include "mail/DisplayText.h"
#include "mail/MessageComposer.h"
#include "net/SmtpClient.h"
#include "tests/mail/PythonOracle.h"
#include "tests/net/ServerHelpers.h"
#include "tests/support/TempDir.h"

namespace {

struct Typed {
    std::string subject, from, text, charset;
};

// Composes the message as the message window does: one charset for the
// header fields and the text, chosen by what they hold.
String compose(const Typed& typed, const MailUser& to, std::string& charset) {
    String subject(typed.subject), from(typed.from), text(typed.text);
    String recipient(to.name + "@localhost");
    charset = chooseOutgoingCharset({&subject, &from, &recipient, &text}).str();
    Message m;
    m.subject = subject;
    m.from = from;
    m.to = recipient;
    m.date = "Tue, 22 Dec 2026 10:00:00 +0100";
    m.messageId = "<" + uniqueTag() + "@example.com>";
    Composition how;
    how.charset = charset;
    String out;
    StringStream sink(out), source(text);
    EXPECT_TRUE(writeComposedMessage(m, source, sink, how));
    return out;
}

bool submit(const String& message, const MailUser& to) {
    SmtpClient client;
    client.setUp("smtp", String(TestServers::get().value("SMTP_HOST")), TestServers::get().port("SMTP_PORT"), false,
                 "", "");
    StringStream source(const_cast<String&>(message));
    int32_t rc = client.connect("domain");
    if (rc == 0) rc = client.mailFrom("andre@example.com");
    if (rc == 0) rc = client.rcptTo(String(to.name + "@localhost"));
    if (rc == 0) rc = client.data();
    String line;
    for (bool more = true; rc == 0 && more;) {
        more = source.readLine(line);
        if ((more || !line.isEmpty()) && !client.writeLine(line.view())) rc = 1;
    }
    if (rc == 0) rc = client.endData();
    if (client.socket().isOpen()) client.quit();
    return rc == 0;
}

// The one message of the mailbox, fetched through POP3 and deleted.
std::string fetchOnly(const MailUser& user) {
    for (int i = 0; i < 200; ++i) {
        Pop3Client client;
        if (!popLogin(client, user)) return {};
        EXPECT_EQ(client.stat(), 0);
        if (client.messageCount() >= 1) {
            EXPECT_EQ(client.retrieve(1), 0);
            std::string text;
            for (const std::string& l : readResponse(client)) text += l + "\r\n";
            client.remove(1);
            client.quit();
            return text;
        }
        client.quit();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

}  // namespace

TEST(CharsetRoundTrip, TypedTextArrivesWholeInAnotherMailProgram) {
    MailUser user = MailUser::named("charsetuser");
    emptyMailbox(user);
    TempDir dir;
    const Typed cases[] = {
        // Every character has a place in Windows-1252.
        {"Caff\xC3\xA8 a 2 \xE2\x82\xAC", "Andr\xC3\xA9 Bianchi <andre@example.com>",
         "Caff\xC3\xA8 al bar: 2 \xE2\x82\xAC \xE2\x80\x94 \xE2\x80\x9C" "ciao\xE2\x80\x9D\r\nseconda riga\r\n",
         "windows-1252"},
        // "ő" and an emoji do not: UTF-8, and the text stays whole.
        {"Caff\xC3\xA8, \xE2\x82\xAC e \xC5\x91 \xF0\x9F\x98\x80", "Andr\xC3\xA9 \xC5\x90 <andre@example.com>",
         "Caff\xC3\xA8 \xE2\x82\xAC \xC5\x91\r\nun'emoji: \xF0\x9F\x98\x80\r\n", "UTF-8"},
    };
    for (const Typed& typed : cases) {
        std::string charset;
        String message = compose(typed, user, charset);
        EXPECT_EQ(charset, typed.charset) << typed.subject;
        ASSERT_TRUE(submit(message, user)) << typed.subject;
        std::string arrived = fetchOnly(user);
        ASSERT_FALSE(arrived.empty()) << typed.subject;

        std::string path = dir.file("arrived.eml");
        ASSERT_TRUE(writeFileAtomically(path, arrived));
        std::vector<std::string> python = pythonDecoded(path);
        ASSERT_EQ(python.size(), 3u) << "python3 could not read the message";
        EXPECT_EQ(python[0], typed.subject);
        EXPECT_EQ(python[1], typed.from);
        EXPECT_EQ(python[2], typed.text);

        // Read back by the program: the mailbox list and the message window.
        String bytes(arrived);
        StringStream in(bytes);
        Message back;
        back.parseHeaders(in);
        EXPECT_EQ(displaySubject(back).str(), typed.subject);
        EXPECT_EQ(displayFrom(back).str(), typed.from);
        String shown;
        DisplayTextSink sink(shown, back.part.charset.view());
        back.readBody(in, sink);
        sink.finish();
        EXPECT_EQ(shown.str(), typed.text);
    }
}
