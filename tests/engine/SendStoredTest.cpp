// Sending the messages of the outbox end to end: written by the message
// writer with their private lines, submitted to the real SMTP server and
// fetched back through the real POP3 server for every recipient, posted to
// the real news server and read back, then moved to the sent folder; and the
// failures that leave a message in the outbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include "config/Configuration.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "mail/FolderWriter.h"
#include "mail/Message.h"
#include "mail/MessageComposer.h"
#include "base/StringStream.h"
#include "net/NntpClient.h"
#include "net/Pop3Client.h"
#include "platform/SystemError.h"
#include "tests/engine/EngineTestFiles.h"
#include "tests/engine/FakeSmtpServer.h"
#include "tests/engine/Pop3Fixture.h"
#include "tests/engine/RecordingWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The defaults name the provider and the sent folder that the fixture sets up, so a message sent
// with them takes the normal route. A test changes just the fields it is about.
struct Outgoing {
    std::string from = "Mario Rossi <engineuser@kesto.test>";
    std::string to, cc, bcc, newsgroups;
    std::string subject;
    std::string provider = "Locale";
    std::string sentFolder = "Inviata";
    std::string body;
    std::string charset;   // of the text and the header words; empty: the default
};

// Makes a subject unique to one message. The process id and the clock tell runs apart and the
// counter tells calls within a run apart, so a search in a mailbox shared with other tests cannot
// hit a message left by one of them.
std::string token() {
    static int n = 0;
    return "kesto-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
}

// Lines that are easily damaged on the way: a lone dot, which would end the text in SMTP and NNTP
// if it were not doubled, a line that already starts with dots, one of 20000 characters, and one
// that looks like a private header line but belongs to the text and has to survive.
std::string bodyText() {
    return crlf({"Prima riga", ".", "..x", std::string(20000, 'L'), "X-Kesto-Tmp-Provider: nel testo", "ultima"});
}

// The messages of a user's mailbox whose text contains `needle`, deleted
// from the server once read (waits up to 30 s for the delivery).
Lines fetchAndDelete(const std::string& user, const std::string& password, const std::string& needle,
                     int attempts = 300) {
    const TestServers& servers = TestServers::get();
    Lines found;
    // The loop ends with the first session that finds something. A caller expecting nothing passes
    // a small count, since the search then runs through every attempt: 20 attempts take about two
    // seconds.
    for (int attempt = 0; attempt < attempts && found.empty(); ++attempt) {
        if (attempt) std::this_thread::sleep_for(100ms);
        Pop3Client client;
        client.setUp("p", String(servers.value("POP3_HOST")), String(user), String(password),
                     servers.port("POP3_PORT"));
        // A failed connection or login uses up an attempt and is tried again, like a mailbox where
        // the message has not arrived yet.
        if (client.connect() != 0 || client.login() != 0 || client.stat() != 0) continue;
        for (uint32_t i = 1; i <= client.messageCount(); ++i) {
            if (client.retrieve(static_cast<int32_t>(i)) != 0) break;
            std::string text;
            String line;
            while (client.readLine(line)) text += line.str() + "\r\n";
            if (text.find(needle) != std::string::npos) {
                found.push_back(text);
                // In POP3 this just marks the message, and its number stays valid for the session,
                // so the loop can go on counting. The server removes marked messages at QUIT,
                // which is why quit below is reached even after a failed retrieve.
                client.remove(static_cast<int32_t>(i));
            }
        }
        client.quit();
    }
    return found;
}

// Keeps the CRLF of the last header line and drops the empty line: "A: 1\r\n\r\nx" has the pair at
// 4, so the first 6 characters, "A: 1\r\n", are returned. The text must contain an empty line.
std::string headerOf(const std::string& text) { return text.substr(0, text.find("\r\n\r\n") + 2); }

// Compares the beginning of each line without regard to case, so the same words further along a
// line do not count. The header must end with CRLF, as headerOf leaves it, because each step
// continues from the CRLF it has just found.
bool hasHeaderLine(const std::string& header, const std::string& prefix) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find("\r\n", at);
        std::string line = header.substr(at, end - at);
        if (line.size() >= prefix.size() && equalsIgnoreCase(line.substr(0, prefix.size()), prefix)) return true;
        at = end + 2;
    }
    return false;
}

// Sets up an outbox, a sent folder and one provider that serves both mail and news. The checker is
// declared last so that it is destroyed before the access, window and configuration it points to.
class SendStored : public ::testing::Test {
protected:
    void SetUp() override {
        const TestServers& servers = TestServers::get();
        root = String(dir.path() + "/");
        for (const char* name : {"Uscita", "Inviata"}) ::mkdir(dir.file(name).c_str(), 0700);
        provider = new Provider;
        provider->setProviderName("Locale");
        provider->smtp.active = true;
        provider->smtp.host = String(servers.value("SMTP_HOST"));
        provider->smtp.port = servers.port("SMTP_PORT");
        provider->nntp.active = true;
        provider->nntp.host = String(servers.value("NNTP_HOST"));
        provider->nntp.port = servers.port("NNTP_PORT");
        configuration.addProvider(provider);
        outbox = new Mailbox;
        outbox->setFolder("Uscita", false);
        sent = new Mailbox;
        sent->setFolder("Inviata", false);
        configuration.addMailbox(outbox);
        configuration.addMailbox(sent);
        configuration.outboxFolder = outbox;
        configuration.sentFolder = sent;
        access.setUp(root, "Uscita", false);
        access.setMailbox(outbox);
    }

    // Writes the message into the outbox as the message window does.
    std::string store(const Outgoing& o) {
        Message message;
        message.from = String(o.from);
        message.to = String(o.to);
        message.cc = String(o.cc);
        message.bcc = String(o.bcc);
        message.newsgroups = String(o.newsgroups);
        message.subject = String(o.subject);
        // A fixed date, so that nothing in the stored file depends on when the test runs.
        message.date = "Tue, 22 Dec 2026 06:00:00 +0100";
        message.provider = String(o.provider);
        message.sentFolder = String(o.sentFolder);
        FolderWriter writer;
        writer.setUp(root, "Uscita");
        LineStream* out = nullptr;
        // The checks here are EXPECT and not ASSERT, because gtest's fatal assertions can be used
        // only in functions that return void.
        EXPECT_EQ(writer.createMessage(out), 0);
        String text(o.body);
        StringStream source(text);
        Composition how;
        how.intoFolder = true;
        how.charset = String(o.charset);
        EXPECT_TRUE(writeComposedMessage(message, source, *out, how));
        // The writer has to be closed before the file is read back. The bytes returned are what
        // the tests later compare with the file left in the outbox or moved to the sent folder.
        EXPECT_EQ(writer.close(), 0);
        return readFile(writer.path().str());
    }

    // Connects the outbox and sends its first message.
    Lines sendFirst(Provider* mailProvider = nullptr, Provider* newsProvider = nullptr) {
        // The commands are executed directly and not posted, so no worker thread takes part and
        // the log can be taken as soon as execute returns.
        checker.execute(MailCommand::Connect, 0, 0);
        // Throws away the lines of the connection, so that the result holds those of the sending
        // alone.
        window.takeLog();
        MessageJob* jobs = new MessageJob[1];
        jobs[0].messageNumber = 1;
        // A nominal size, not the real one. The first test stores a message of more than 20000
        // bytes and still expects the complete file in the sent folder.
        jobs[0].size = 1000;
        // When these are null the provider comes from the message's own stored line, or else from
        // the configured default.
        jobs[0].mailProvider = mailProvider;
        jobs[0].newsProvider = newsProvider;
        checker.execute(MailCommand::Send, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Send>>(jobs)));
        return window.takeLog();
    }

    TempDir dir;
    String root;
    Configuration configuration;
    Provider* provider = nullptr;
    Mailbox* outbox = nullptr;
    Mailbox* sent = nullptr;
    FolderAccess access;
    RecordingWindow window;
    MailChecker checker{&access, &window, &configuration, String(dir.path() + "/")};
};

TEST_F(SendStored, MailReachesEveryRecipientWithoutPrivateLinesAndMovesToSent) {
    Outgoing o;
    o.to = "Anna <engineuser@kesto.test>, otheruser@kesto.test";
    o.cc = "testuser@kesto.test";
    o.bcc = "benchuser@kesto.test";
    o.subject = "Prova " + token();
    o.body = bodyText();
    std::string stored = store(o);
    // The stored file does carry the blind recipient, in a private line. Without this check the
    // later ones, that no copy shows it, could pass for the wrong reason.
    ASSERT_NE(stored.find("X-Kesto-Tmp-Bcc: benchuser@kesto.test\r\n"), std::string::npos);

    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Copia msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_FALSE(window.error);
    EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines());
    // The copy in the sent folder is byte for byte the stored file, so it keeps the private lines
    // that the transmitted text lacks.
    EXPECT_EQ(readFile(dir.file("Inviata/1.eml")), stored);
    window.collect();
    // The main window hears first that the sent folder was written, then that a message left the
    // outbox. Each note carries the mailbox concerned as its parameter.
    ASSERT_EQ(window.main.notes.size(), 2u);
    EXPECT_EQ(window.main.notes[0].message, MainNotify::FolderWritten);
    EXPECT_EQ(window.main.notes[0].wParam, lend<uintptr_t>(sent));
    EXPECT_EQ(window.main.notes[1].message, MainNotify::MessageSent);
    EXPECT_EQ(window.main.notes[1].wParam, lend<uintptr_t>(outbox));

    const TestServers& servers = TestServers::get();
    // One user from each place an address can come from, with two from To: engineuser and
    // otheruser there, testuser in Cc and benchuser in Bcc.
    for (const char* user : {"engineuser", "otheruser", "testuser", "benchuser"}) {
        SCOPED_TRACE(user);
        std::string upper;
        for (const char* p = user; *p; ++p) upper += static_cast<char>(toupper(*p));
        Lines copies = fetchAndDelete(user, servers.value(upper + "_PASS"), o.subject);
        // Exactly one copy also rules out that a recipient was given to the server twice.
        ASSERT_EQ(copies.size(), 1u);
        std::string header = headerOf(copies[0]);
        EXPECT_FALSE(hasHeaderLine(header, "X-Kesto-Tmp-"));
        EXPECT_FALSE(hasHeaderLine(header, "Bcc:"));
        if (std::string(user) != "benchuser") {   // its own copy names it in Delivered-To
            EXPECT_EQ(copies[0].find("benchuser@kesto.test"), std::string::npos);
        }
        EXPECT_TRUE(hasHeaderLine(header, "X-Mailer: Ostravelia Kesto"));
        std::string body = copies[0].substr(copies[0].find("\r\n\r\n") + 4);
        // Equality of the whole body shows that the doubled dots were undone, the long line was
        // not cut and the private-looking line in the text was left in.
        EXPECT_EQ(body, o.body);
    }
}

// A name with a comma, quoted (as the address book writes a contact so
// named) or inside an encoded word (as the writer puts an 8-bit one), is one
// recipient: the envelope takes the address of each whole entry.
TEST_F(SendStored, NamesWithACommaReachTheirRecipients) {
    Outgoing o;
    o.to = "\"Rossi, Mario\" <engineuser@kesto.test>";
    // The bytes c3 bc are one letter in UTF-8. Being 8-bit, the name has to go into an encoded
    // word, while the name in To is plain ASCII and stays in quotes.
    o.cc = "\"M\xc3\xbcller, Hans\" <otheruser@kesto.test>";
    o.charset = "utf-8";
    o.subject = "Virgola " + token();
    o.body = "testo\r\n";
    std::string stored = store(o);
    // Inside the encoded word the comma is written =2C and the space as an underscore, so no bare
    // comma is left that could be taken for the end of an entry.
    ASSERT_NE(stored.find("\r\nCc: =?utf-8?Q?M=C3=BCller=2C_Hans?= <otheruser@kesto.test>\r\n"), std::string::npos) << headerOf(stored);

    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Copia msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_FALSE(window.error);
    EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines());
    const TestServers& servers = TestServers::get();
    for (const char* user : {"engineuser", "otheruser"}) {
        SCOPED_TRACE(user);
        std::string upper;
        for (const char* p = user; *p; ++p) upper += static_cast<char>(toupper(*p));
        Lines copies = fetchAndDelete(user, servers.value(upper + "_PASS"), o.subject);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(hasHeaderLine(headerOf(copies[0]), "To: \"Rossi, Mario\" <engineuser@kesto.test>"));
    }
}

TEST_F(SendStored, NewsIsPostedAndReadBack) {
    const TestServers& servers = TestServers::get();
    Outgoing o;
    // With To, Cc and Bcc empty the message goes to the news server alone.
    o.newsgroups = "local.engine";
    o.subject = "Articolo " + token();
    o.sentFolder = "";   // none chosen: the sent article is deleted from the outbox
    o.body = bodyText();
    store(o);
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines());

    std::string article;
    // Up to 50 attempts with 100 ms between them, as the article may not be readable at once after
    // posting.
    for (int attempt = 0; attempt < 50 && article.empty(); ++attempt) {
        if (attempt) std::this_thread::sleep_for(100ms);
        NntpClient client;
        client.setPrintTrace(false);
        client.setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
        if (client.connect() != 0 || client.selectGroup("local.engine") != 0) continue;
        // Goes from the newest article backwards, since the posted one should be near the end. The
        // test for n > 0 stops the search in an empty group.
        for (int32_t n = client.lastArticle(); n >= client.firstArticle() && n > 0 && article.empty(); --n) {
            if (client.fetchArticle(n) != 0) continue;
            std::string text;
            String line;
            while (client.readLine(line)) text += line.str() + "\r\n";
            if (text.find(o.subject) != std::string::npos) article = text;
            // Limits how far back a search goes. If the last article is 100 and every fetch
            // succeeds, 100 down to 79 are read, because 100 - 79 = 21 is the first distance above
            // 20.
            if (client.lastArticle() - n > 20) break;
        }
        client.quit();
    }
    ASSERT_FALSE(article.empty());
    std::string header = headerOf(article);
    EXPECT_FALSE(hasHeaderLine(header, "X-Kesto-Tmp-"));
    EXPECT_TRUE(hasHeaderLine(header, "X-Newsreader: Ostravelia Kesto"));
    EXPECT_EQ(article.substr(article.find("\r\n\r\n") + 4), o.body);
}

TEST_F(SendStored, FailuresLeaveTheMessageInTheOutbox) {
    struct Case {
        const char* name;
        Outgoing message;
        bool withDefault;
        Lines expected;   // empty: the first line is checked by prefix below
        std::string prefix;
    };
    Outgoing refused;
    // The malformed address comes second, so the server has already been given a good recipient
    // when it refuses. Even so, nothing may be delivered to that one.
    refused.to = "engineuser@kesto.test, a@b..c";
    refused.cc = "otheruser@kesto.test";
    refused.subject = "Rifiutato " + token();
    refused.body = "testo\r\n";
    // The variants are copies and keep the subject, so the search at the end of the test covers
    // the messages of all three cases.
    Outgoing unknownProvider = refused;
    unknownProvider.to = "engineuser@kesto.test";
    unknownProvider.provider = "Sconosciuto";
    Outgoing unknownNews = unknownProvider;
    unknownNews.to = "";
    unknownNews.cc = "";
    unknownNews.newsgroups = "local.engine";
    Case cases[] = {
        {"refused recipient", refused, true, {}, "Server: 501"},
        {"unknown provider", unknownProvider, false, {"Invio msg 1", "*** no provider posta"}, ""},
        {"unknown news provider", unknownNews, false, {"Invio msg 1", "*** no provider news"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(dir.file("Uscita/1.eml").c_str());
        access.disconnect();
        // With no default an unknown provider name has nothing to fall back on, which is what the
        // second and third cases need.
        configuration.defaultMailProvider = c.withDefault ? provider : nullptr;
        // The recorded flag stays set once raised. Without the reset, the failure of one case
        // would satisfy the check of the next.
        window.error = false;
        std::string stored = store(c.message);
        Lines lines = sendFirst();
        if (c.expected.empty()) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], "Invio msg 1");
            // Only the beginning of the server's reply is compared, as the words after the code
            // are the server's own.
            EXPECT_EQ(lines[1].rfind(c.prefix, 0), 0u) << lines[1];
        } else {
            EXPECT_EQ(lines, c.expected);
        }
        EXPECT_TRUE(window.error);
        EXPECT_EQ(readFile(dir.file("Uscita/1.eml")), stored);
        EXPECT_EQ(folderFiles(dir.file("Inviata")), Lines());
    }
    // The refused message reached nobody.
    EXPECT_EQ(fetchAndDelete("engineuser", TestServers::get().value("ENGINEUSER_PASS"), refused.subject, 20).size(), 0u);
}

TEST_F(SendStored, SentFolderUnknownOrUnwritable) {
    const std::string pass = TestServers::get().value("ENGINEUSER_PASS");
    // A sent folder the configuration does not know: sent, then deleted.
    Outgoing o;
    o.to = "engineuser@kesto.test";
    o.subject = "Senza cartella " + token();
    o.sentFolder = "Nessuna";
    o.body = "testo\r\n";
    store(o);
    // There is no "Copia" line: an unknown sent folder is treated like none chosen, and the
    // message is deleted from the outbox without a copy.
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines());
    EXPECT_EQ(fetchAndDelete("engineuser", pass, o.subject).size(), 1u);

    // A known sent folder whose copy cannot be written: the message was
    // sent, but it is not deleted without its copy.
    access.disconnect();
    ::rmdir(dir.file("Inviata").c_str());
    o.subject = "Copia impossibile " + token();
    o.sentFolder = "Inviata";
    std::string stored = store(o);
    // The log stops at the error of the copy, with neither the deletion nor the "OK". The missing
    // directory gives ENOENT, and its text is taken from the same function, so the test does not
    // depend on the system's language.
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Copia msg 1", systemErrorText(ENOENT).str()}));
    EXPECT_TRUE(window.error);
    EXPECT_EQ(readFile(dir.file("Uscita/1.eml")), stored);
    // Finding the message in the mailbox shows that the failure came after the sending: it was
    // delivered and is still in the outbox.
    EXPECT_EQ(fetchAndDelete("engineuser", pass, o.subject).size(), 1u);
}

TEST_F(SendStored, TheSmtpDialogueIsExactAndOmitsThePrivateLines) {
    FakeSmtpServer server(false);
    provider->smtp.host = "127.0.0.1";
    provider->smtp.port = server.port();
    Outgoing o;
    // Two ways of writing an address with a name, in angle brackets and with a comment after it.
    // The envelope below has the bare address for both.
    o.to = "Anna <anna@example.com>, bruno@example.com (Bruno)";
    o.cc = "carla@example.com";
    o.bcc = "dario@example.com";
    o.subject = "Dialogo";
    o.body = crlf({".", "X-Kesto-Tmp-Bcc: resta nel testo"});
    store(o);
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Copia msg 1", "Eliminazione msg 1", "OK"}));
    // The complete list of commands, so an extra or repeated one fails too. The recipients follow
    // the order To, Cc, Bcc, and the blind one appears here but nowhere in the text checked below.
    EXPECT_EQ(server.commands(),
              Lines({"EHLO domain", "MAIL FROM:<engineuser@kesto.test>", "RCPT TO:<anna@example.com>",
                     "RCPT TO:<bruno@example.com>", "RCPT TO:<carla@example.com>", "RCPT TO:<dario@example.com>",
                     "DATA", "QUIT"}));
    std::string text = server.text();
    EXPECT_FALSE(hasHeaderLine(headerOf(text), "X-Kesto-Tmp-"));
    EXPECT_EQ(text.find("dario@example.com"), std::string::npos);
    // Still dot-stuffed as the server received it.
    EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), crlf({"..", "X-Kesto-Tmp-Bcc: resta nel testo"}));
}

TEST_F(SendStored, AStopWhileTheServerHangsLeavesTheMessage) {
    // Started with true, the server takes in the message text but does not answer it, which holds
    // the worker in the middle of a send.
    FakeSmtpServer server(true);
    provider->smtp.host = "127.0.0.1";
    provider->smtp.port = server.port();
    Outgoing o;
    o.to = "anna@example.com";
    o.subject = "Fermato";
    o.body = "testo\r\n";
    std::string stored = store(o);
    checker.postCommand(MailCommand::Connect, 0, 0);
    MessageJob* jobs = new MessageJob[1];
    jobs[0].messageNumber = 1;
    checker.postCommand(MailCommand::Send, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Send>>(jobs)));
    // Waits up to ten seconds for the server to have the whole text, so that the stop falls after
    // the text and before the reply.
    for (int i = 0; i < 1000 && !server.textEnded(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(server.textEnded());
    // Gives the worker a moment to get from writing the text to waiting for the reply.
    std::this_thread::sleep_for(50ms);
    checker.requestStop();
    for (int i = 0; i < 300 && checker.isRunning(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(checker.isRunning());
    // The worker has ended and can post nothing more, so a single take holds the complete log. The
    // lines of the connection come first, hence the look at the last two.
    Lines lines = window.takeLog();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Invio msg 1");
    EXPECT_EQ(lines.back(), "*** Operazione interrotta") << ::testing::PrintToString(lines);
    EXPECT_TRUE(window.error);
    EXPECT_EQ(readFile(dir.file("Uscita/1.eml")), stored);
    EXPECT_EQ(folderFiles(dir.file("Inviata")), Lines());
}

TEST_F(SendStored, TheJobsProviderThenTheStoredOneThenTheDefault) {
    // Two servers, so that the number of commands each received tells which provider a send used.
    FakeSmtpServer jobServer(false), defaultServer(false);
    Provider* other = new Provider;
    other->setProviderName("Altro");
    other->smtp.active = true;
    other->smtp.host = "127.0.0.1";
    other->smtp.port = jobServer.port();
    configuration.addProvider(other);
    Provider* fallback = new Provider;
    fallback->setProviderName("Principale");
    fallback->smtp.active = true;
    fallback->smtp.host = "127.0.0.1";
    fallback->smtp.port = defaultServer.port();
    configuration.addProvider(fallback);
    configuration.defaultMailProvider = fallback;

    Outgoing o;
    o.to = "anna@example.com";
    o.subject = "Scelta";
    // No sent folder keeps the log to the sending and the deletion, and leaves the copy out of
    // this test.
    o.sentFolder = "";
    o.body = "testo\r\n";
    // A name that no provider has. In the first send the job's provider wins over it, and in the
    // second, where the job has none, the default steps in.
    o.provider = "Sconosciuto";
    store(o);
    EXPECT_EQ(sendFirst(other), Lines({"Invio msg 1", "Eliminazione msg 1", "OK"}));   // the job's provider
    access.disconnect();
    store(o);
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Eliminazione msg 1", "OK"}));   // unknown: the default
    access.disconnect();
    o.provider = "altro";   // names compare without regard to case
    store(o);
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Eliminazione msg 1", "OK"}));
    // A session with one recipient has five commands: EHLO, MAIL, RCPT, DATA and QUIT. Three sends
    // make 15. The first and the third go to the job's server, which gives it 10 and leaves 5 for
    // the default.
    EXPECT_EQ(jobServer.commands().size() + defaultServer.commands().size(), 3u * 5u);
    EXPECT_EQ(jobServer.commands().size(), 2u * 5u);
}

TEST_F(SendStored, AuthenticatedSubmission) {
    const TestServers& servers = TestServers::get();
    provider->smtp.port = servers.port("SUBMISSION_PORT");
    provider->smtp.authenticate = true;
    provider->smtp.user = "engineuser";
    provider->smtp.password = String(servers.value("ENGINEUSER_PASS"));
    Outgoing o;
    o.to = "engineuser@kesto.test";
    o.subject = "Autenticato " + token();
    o.body = "testo\r\n";
    store(o);
    EXPECT_EQ(sendFirst(), Lines({"Invio msg 1", "Copia msg 1", "Eliminazione msg 1", "OK"}));
    EXPECT_EQ(fetchAndDelete("engineuser", servers.value("ENGINEUSER_PASS"), o.subject).size(), 1u);

    // A wrong password: refused, and the message stays.
    access.disconnect();
    provider->smtp.password = "sbagliata";
    std::string stored = store(o);
    Lines lines = sendFirst();
    ASSERT_EQ(lines.size(), 2u);
    // 535 is the SMTP reply for rejected credentials. The check after it makes sure that the
    // password does not appear in the logged line.
    EXPECT_EQ(lines[1].rfind("Server: 535", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("sbagliata"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("Uscita/1.eml")), stored);
}

// The hidden outbox window's whole plan, as the main window starts it:
// connect, check, the send-all relay (the window answers with one send of
// every listed message), disconnect, close when done. A message that fails
// stays, and the window shows itself instead of closing.
class OutboxWindow : public RecordingWindow {
public:
    MailChecker* checker = nullptr;
    // Runs while the test pumps the window with collect. The check was queued before the relay, so
    // its headers have been recorded by the time SendAllNow is handled, and one job is built for
    // each of them.
    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == MailboxNotify::SendAllNow) {
            MessageJob* jobs = new MessageJob[headerNumbers.size()];
            for (size_t i = 0; i < headerNumbers.size(); ++i) {
                jobs[i].messageNumber = headerNumbers[i];
                jobs[i].size = static_cast<int32_t>(headers[i]->size);
                // The notification brings the mail provider in its first parameter and the news
                // provider in its second. They are borrowed: the jobs point to them without owning
                // them.
                jobs[i].mailProvider = borrowed<Provider>(wParam);
                jobs[i].newsProvider = borrowed<Provider>(lParam);
            }
            checker->postCommand(MailCommand::Send, headerNumbers.size(), handOver(std::unique_ptr<CommandObjectType<MailCommand::Send>>(jobs)));
            // Posted after the send, so they wait in the worker's queue until it is done. A send
            // that fails keeps the window from closing, as the test below checks.
            checker->postCommand(MailCommand::Disconnect, 0, 0);
            checker->postCommand(MailCommand::CloseWhenDone, 0, 0);
        }
        // The notification is passed on as well, so it is recorded among the notes like any other.
        return RecordingWindow::onThreadMessage(message, wParam, lParam);
    }
};

TEST_F(SendStored, TheOutboxPlanSendsWhatItCanAndShowsTheWindowAfterAFailure) {
    const std::string pass = TestServers::get().value("ENGINEUSER_PASS");
    Outgoing good;
    good.to = "engineuser@kesto.test";
    good.subject = "Piano " + token();
    good.body = "testo\r\n";
    Outgoing bad = good;
    bad.provider = "Sconosciuto";
    bad.subject = "Piano fallito " + token();
    store(good);
    // The good message is stored first and becomes 1.eml, the bad one 2.eml. The checks on the
    // folder below rely on these numbers.
    std::string stuck = store(bad);

    // The order of the two runs matters: the second starts from the outbox that the first leaves
    // behind, with the good message gone and the failed one stored again with a valid provider.
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing);
        OutboxWindow plan;
        // A worker of its own for this window, used in place of the fixture's checker. It is
        // declared after the window and so is destroyed before it.
        MailChecker worker(&access, &plan, &configuration, root);
        plan.checker = &worker;
        worker.postCommand(MailCommand::SetNewCount, 0, 0);
        worker.postCommand(MailCommand::Connect, 0, 0);
        worker.postCommand(MailCommand::SetNewCount, 100, 0);   // every stored message is listed
        worker.postCommand(MailCommand::Check, 0, 0);
        worker.postCommand(MailCommand::RelaySendAll, 0, 0);
        bool ended = false;
        for (int i = 0; i < 3000 && !ended; ++i) {
            std::this_thread::sleep_for(10ms);
            plan.collect();
            // The plan ends in one of two ways, a close message or the window showing itself.
            // Waiting for either lets a wrong outcome fail in the checks below and not by running
            // out of time.
            ended = plan.countOf(WM_CLOSE) > 0 || plan.shows > 0;
        }
        ASSERT_TRUE(ended);
        // Ends the worker before the folders are examined and before the window goes out of scope.
        worker.stop(500);
        if (failing) {
            EXPECT_TRUE(plan.error);
            EXPECT_EQ(plan.shows, 1);                 // shown, not closed
            EXPECT_EQ(plan.countOf(WM_CLOSE), 0u);
            EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines({"2.eml"}));
            EXPECT_EQ(readFile(dir.file("Uscita/2.eml")), stuck);
            EXPECT_EQ(folderFiles(dir.file("Inviata")), Lines({"1.eml"}));
            Lines& log = plan.log;
            EXPECT_NE(std::find(log.begin(), log.end(), "*** no provider posta"), log.end());
            // The disconnection that was queued behind the failed send is not carried out, so its
            // line is missing from the log.
            EXPECT_EQ(std::find(log.begin(), log.end(), "Disconnessione..."), log.end());
            EXPECT_EQ(fetchAndDelete("engineuser", pass, good.subject).size(), 1u);
            // The user fixes the provider; the next run sends the rest.
            ::unlink(dir.file("Uscita/2.eml").c_str());
            bad.provider = "Locale";
            store(bad);
            access.disconnect();
        } else {
            EXPECT_FALSE(plan.error);
            EXPECT_EQ(plan.countOf(WM_CLOSE), 1u);
            EXPECT_EQ(folderFiles(dir.file("Uscita")), Lines());
            // One message from the first run and one from this run: the sent folder is not emptied
            // in between.
            EXPECT_EQ(folderFiles(dir.file("Inviata")).size(), 2u);
            EXPECT_EQ(plan.log.back(), "Disconnesso.");
            EXPECT_EQ(fetchAndDelete("engineuser", pass, bad.subject).size(), 1u);
        }
    }
}

}  // namespace
