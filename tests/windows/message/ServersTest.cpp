// The message window against the real servers: a message with a blind copy
// and two attachments submitted with AUTH and fetched back through POP3, a
// news article posted and answered in its newsgroup with its References
// chain, and the endings of a failing send.
#include <gtest/gtest.h>
#include <QApplication>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>
#include "base/FileStream.h"
#include "base/StringStream.h"
#include "mail/Message.h"
#include "net/NntpClient.h"
#include "net/Pop3Client.h"
#include "tests/mail/PythonOracle.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TestServers.h"
#include "base/FileStream.h"
#include "tests/windows/message/MessageWindowFixture.h"

namespace {

// Makes subjects unique on servers that keep messages between runs. The process number and the
// clock separate the runs, and the counter separates two calls that fall on the same clock value.
std::string token() {
    static int n = 0;
    return std::to_string(::getpid()) + "-" + std::to_string(++n) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
}

// The messages of a user's mailbox that hold `needle`, deleted once read.
std::vector<std::string> fetchAndDelete(const std::string& user, const std::string& needle) {
    const TestServers& servers = TestServers::get();
    std::vector<std::string> found;
    spinUntil([&] {
        // Delivery takes time, and a POP3 session shows the mailbox as it was at log-in. Every
        // attempt therefore opens a new session, and one that fails on the way simply counts as
        // nothing found yet.
        Pop3Client client;
        // The password's key is built from the user's name: "messageuser" is looked up as
        // MESSAGEUSER_PASS.
        client.setUp("p", String(servers.value("POP3_HOST")), String(user),
                     String(servers.value(String(user).upper().str() + "_PASS")), servers.port("POP3_PORT"));
        if (client.connect() != 0 || client.login() != 0 || client.stat() != 0) return false;
        // POP3 numbers messages from 1 and keeps the numbers for the whole session, so removing
        // one does not shift those still to be read.
        for (uint32_t i = 1; i <= client.messageCount(); ++i) {
            if (client.retrieve(static_cast<int32_t>(i)) != 0) break;
            std::string text;
            String line;
            while (client.readLine(line)) text += line.str() + "\r\n";
            if (text.find(needle) != std::string::npos) {
                found.push_back(text);
                client.remove(static_cast<int32_t>(i));
            }
        }
        // Required for the deletions: a POP3 server carries them out only when the session ends
        // with QUIT. Without it the messages would be found again later.
        client.quit();
        return !found.empty();
    }, 30000);
    return found;
}

// The article of the group whose text holds `needle`.
std::string fetchArticle(const std::string& needle) {
    const TestServers& servers = TestServers::get();
    std::string article;
    spinUntil([&] {
        // A new connection on each attempt, because the range of article numbers is learned when
        // the group is selected, and the article may arrive after that.
        NntpClient client;
        client.setPrintTrace(false);
        client.setUp("n", String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", "");
        if (client.connect() != 0 || client.selectGroup("local.message") != 0) return false;
        // Searches from the newest article down, where a fresh one is soonest found, and stops at
        // the first match.
        for (int32_t n = client.lastArticle(); n >= client.firstArticle() && n > 0 && article.empty(); --n) {
            // Numbers in a group can have gaps, so an article that cannot be fetched is skipped
            // and does not end the search.
            if (client.fetchArticle(n) != 0) continue;
            std::string text;
            String line;
            while (client.readLine(line)) text += line.str() + "\r\n";
            if (text.find(needle) != std::string::npos) article = text;
            // Limits the search to the recent articles. With 100 as the last one and no gaps, 100
            // down to 69 are read before it gives up for this attempt.
            if (client.lastArticle() - n > 30) break;
        }
        client.quit();
        return !article.empty();
    }, 20000);
    return article;
}

// The 2 keeps the line break of the last header line, so headerValue can find the end of that line
// like any other. The text must have an empty line after its header.
std::string headerOf(const std::string& text) { return text.substr(0, text.find("\r\n\r\n") + 2); }

std::string headerValue(const std::string& text, const std::string& name) {
    // The added line break lets the first header line match like the rest, and looking for "\r\n"
    // before the name keeps "To" from matching inside "Reply-To". For "To" the match is 6
    // characters long, the name's 2 plus 4. Only the first line of a folded value is returned, and
    // the name must match in case.
    std::string header = "\r\n" + headerOf(text);
    size_t at = header.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 4;
    return header.substr(at, header.find("\r\n", at) - at);
}

// The decoded parts of a message: (name, content), the text first as "".
std::vector<std::pair<std::string, std::string>> partsOf(const std::string& text) {
    String source(text);
    StringStream in(source);
    Message m;
    // The order is fixed: the headers come first because they say how the body is divided. Then
    // nextPart and readBody take turns on the same stream, each going on where the other stopped.
    m.reset();
    m.parseHeaders(in);
    std::vector<std::pair<std::string, std::string>> parts;
    while (m.nextPart(in)) {
        String body;
        StringStream out(body);
        m.readBody(in, out);
        parts.emplace_back(m.part.fileName.str(), body.str());
    }
    return parts;
}

// Each test gets its own app, boxes and file choices. Its windows are local to the test body, so
// they are closed before these members are destroyed.
class Servers : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        const TestServers& servers = TestServers::get();
        Provider* p = app.provider;
        // Runs before every test with a new provider object, so a test may change the password or
        // the ports without affecting the next one.
        p->smtp = {true, String(servers.value("SMTP_HOST")), servers.port("SUBMISSION_PORT"), true, "messageuser",
                   String(servers.value("MESSAGEUSER_PASS"))};
        p->nntp = {true, String(servers.value("NNTP_HOST")), servers.port("NNTP_PORT"), false, "", ""};
        app.book.add(new Contact{"altro", "Altro Utente", "", "otheruser@kesto.test"});
    }
    MessageWindowParams fresh(bool news = false) {
        MessageWindowParams p;
        p.provider = app.provider;
        p.newsMode = news;
        return p;
    }
    void type(OpenWindow& w, int id, const std::string& text) {
        // The text is given in the program's Windows-1252 form with "\r\n" and is turned into Qt's
        // form. Characters outside that set cannot pass through here; a test that needs them sets
        // the widget itself.
        const QString q = toQt(String(text)).replace("\r\n", "\n");
        if (auto* c = w.child<QComboBox>(id)) c->setEditText(q);
        else if (auto* e = w.child<QLineEdit>(id)) e->setText(q);
        else if (auto* t = w.child<QPlainTextEdit>(id)) t->setPlainText(q);
    }
    void addRecipient(OpenWindow& w, const std::string& text, int button) {
        const size_t before = w.rows(kRecipientList).size();
        type(w, kRecipientEntry, text);
        QTest::mouseClick(w.child<QPushButton>(button), Qt::LeftButton);
        // Waits for both effects of the click. If the entry had not been emptied yet, the next
        // recipient could be typed into it and then be wiped by the window.
        spinUntil([&] { return w.rows(kRecipientList).size() == before + 1 && w.text(kRecipientEntry).empty(); });
    }
    TestApp app;
    ScriptedBoxes boxes;
    ChosenFiles files;
};

TEST_F(Servers, AMessageWithABlindCopyAndTwoAttachmentsArrivesWhole) {
    std::string binary;
    // The factor 131 is odd, so every run of 256 bytes holds each byte value once: 0, 131, 6, 137
    // and so on. Zero bytes and line break characters are thus among the content that must survive
    // the transfer.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 131) & 0xFF);
    writeFile(app.dir.file("dati.bin"), binary);
    // Starts with a dot, which the mail protocol treats specially at the start of a line, and has
    // no line break at the end, which must not be added on the way.
    writeFile(app.dir.file("nota.txt"), ".prima\r\nseconda senza fine");
    files.open = {app.dir.file("dati.bin"), app.dir.file("nota.txt")};

    OpenWindow w(app, fresh());
    const std::string subject = "Allegati " + token();
    addRecipient(w, "messageuser@kesto.test", kAddToButton);
    addRecipient(w, "altro", kAddBccButton);
    type(w, kSubjectBox, subject);
    // The second line checks the same dot rule for the typed text, and the last one holds accented
    // letters in Windows-1252.
    type(w, kTextBox, "Ciao\r\n.riga col punto\r\n\xE0\xE8\xEC\xF2\xF9");
    w.command(kCmdAttach);
    ASSERT_TRUE(spinUntil([&] { return w.rows(kAttachmentList).size() == 2; }));
    w.command(kCmdSendNow);
    // The copy went into the sent folder, so the window closes by itself.
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }, 30000));

    std::vector<std::string> got = fetchAndDelete("messageuser", subject);
    ASSERT_EQ(got.size(), 1u);
    const std::string& received = got[0];
    EXPECT_EQ(headerValue(received, "To"), "messageuser@kesto.test");
    EXPECT_EQ(headerValue(received, "Bcc"), "");
    // The blind recipient must not appear anywhere in what the other one receives, neither in the
    // header nor in the body.
    EXPECT_EQ(received.find("otheruser"), std::string::npos);
    EXPECT_EQ(received.find("X-Kesto-Tmp-"), std::string::npos);
    auto parts = partsOf(received);
    ASSERT_EQ(parts.size(), 3u);
    // The text comes back with a line break at its end that was not typed, unlike the attached
    // text file below, which keeps its open end.
    EXPECT_EQ(parts[0].second, String("Ciao\r\n.riga col punto\r\n\xE0\xE8\xEC\xF2\xF9\r\n").str());
    EXPECT_EQ(parts[1], std::make_pair(std::string("dati.bin"), binary));
    EXPECT_EQ(parts[2], std::make_pair(std::string("nota.txt"), std::string(".prima\r\nseconda senza fine")));
    // The blind copy reached its recipient.
    EXPECT_EQ(fetchAndDelete("otheruser", subject).size(), 1u);

    // The sent copy: the same text with its private lines, the blind copy among them.
    const std::string copy = readFile(app.dir.file("Inviata/1.eml"));
    EXPECT_NE(copy.find("X-Kesto-Tmp-Bcc: \"Altro Utente\" <otheruser@kesto.test>\r\n"), std::string::npos) << copy;
    // The private lines stand at the top of the stored copy. Parsing starts at the X-Mailer line
    // to leave them out.
    auto copyParts = partsOf(copy.substr(copy.find("X-Mailer")));
    ASSERT_EQ(copyParts.size(), 3u);
    EXPECT_EQ(copyParts[1].second, binary);
}

TEST_F(Servers, TypedTextOutsideWindows1252ArrivesWhole) {
    OpenWindow w(app, fresh());
    const std::string tag = token();
    // The first letters and the euro sign exist in Windows-1252 but the last letter does not, so
    // the message cannot be sent in that character set without losing it.
    const std::string typed = "Caff\xC3\xA8 \xE2\x82\xAC\xC5\x91";   // Caffè €ő
    addRecipient(w, "messageuser@kesto.test", kAddToButton);
    // Set directly on the widgets, because type() goes through Windows-1252 and would lose the
    // last letter.
    w.child<QLineEdit>(kSubjectBox)->setText(QString::fromUtf8(typed + " " + tag));
    w.child<QPlainTextEdit>(kTextBox)->setPlainText(QString::fromUtf8(typed + "\nseconda riga"));
    w.command(kCmdSendNow);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }, 30000));

    std::vector<std::string> got = fetchAndDelete("messageuser", tag);
    ASSERT_EQ(got.size(), 1u);
    writeFile(app.dir.file("arrivato.eml"), got[0]);
    // Read back by Python's mail parser, so that a mistake made alike in the program's encoder and
    // decoder cannot hide. The result holds the subject, the sender and the text.
    const std::vector<std::string> python = pythonDecoded(app.dir.file("arrivato.eml"));
    ASSERT_EQ(python.size(), 3u) << "python3 could not read the message";
    EXPECT_EQ(python[0], typed + " " + tag);
    EXPECT_EQ(python[1], "Anna Rossi <anna@kesto.test>");
    EXPECT_EQ(python[2], typed + "\r\nseconda riga\r\n");
}

// A KOI8-R message with a picture forwarded through the servers: the picture
// arrives as it was received (its own header lines, its base64 lines as the
// sender cut them) and the text in KOI8-R, reading as the window showed it.
TEST_F(Servers, AForwardArrivesWithTheReceivedPartsAsTheyWere) {
    // The base64 lines are of unequal length on purpose: if the picture were decoded and encoded
    // again, the lines would be cut elsewhere and the search for the whole block would fail.
    const std::string picture = crlf({"Content-Type: image/png; name=\"punto.png\"", "Content-Transfer-Encoding: base64",
                                      "Content-ID: <p1@example.ru>", "", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g",
                                      "ISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q",
                                      "UVJTVFVWV1hZWltcXV5fYGFi"});
    const std::string received =
        crlf({"From: =?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@example.ru>", "To: anna@kesto.test",
              "Subject: =?KOI8-R?B?8NLJ18XUIMnaIO3P08vX2Q==?=", "MIME-Version: 1.0",
              "Content-Type: multipart/mixed; boundary=\"K\"", "", "--K", "Content-Type: text/plain; charset=koi8-r",
              "Content-Transfer-Encoding: 8bit", "", "\xF0\xD2\xC9\xD7\xC5\xD4, \xE1\xCE\xCE\xC1!", "--K"}) +
        picture + "--K--\r\n";
    ScriptedAccess source(received);
    CountingLoan loan;
    MessageWindowParams p = fresh();
    p.mode = kMessageModeForward;
    p.source = &source;
    p.sourceSize = static_cast<int64_t>(received.size());
    p.loan = &loan;
    OpenWindow w(app, p);
    // The loan given back shows that the window has finished with the source, and the missing
    // dialog that loading is over. Only then are the fields complete.
    ASSERT_TRUE(spinUntil([&] { return loan.count > 0 && !progressDialog(); }));
    ASSERT_EQ(w.rows(kAttachmentList).size(), 1u);
    const std::string tag = token();
    addRecipient(w, "messageuser@kesto.test", kAddToButton);
    // The tag is appended to the subject the window made, so the forward can be found without
    // replacing that subject.
    w.child<QLineEdit>(kSubjectBox)->setText(w.child<QLineEdit>(kSubjectBox)->text() + " " + QString::fromStdString(tag));
    // Read before sending, since the window closes once the message has gone.
    const std::string shown = w.child<QPlainTextEdit>(kTextBox)->toPlainText().replace("\n", "\r\n").toStdString();
    w.command(kCmdSendNow);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }, 30000));

    std::vector<std::string> got = fetchAndDelete("messageuser", tag);
    ASSERT_EQ(got.size(), 1u);
    // The boundary's dashes must follow directly after the picture's last line, so nothing was
    // added to the part either.
    EXPECT_NE(got[0].find("\r\n" + picture + "--"), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("Content-Type: text/plain; charset=koi8-r\r\n"), std::string::npos);
    writeFile(app.dir.file("inoltrato.eml"), got[0]);
    const std::vector<std::string> python = pythonDecoded(app.dir.file("inoltrato.eml"));
    ASSERT_EQ(python.size(), 3u) << "python3 could not read the message";
    EXPECT_EQ(python[2], shown);
    // Comparing with the window's text alone would also pass if both were wrongly decoded. This
    // checks that the window really showed the received greeting, here in UTF-8.
    EXPECT_NE(shown.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0!"), std::string::npos);
}

TEST_F(Servers, AMessageOfTheOutboxSentAtOnceLeavesTheOutbox) {
    // Left there, the next sending of the outbox would send it again.
    app.useOutbox();
    const std::string tag = token();
    writeFile(app.dir.file("Uscita/3.eml"),
              crlf({"X-Kesto-Tmp-Provider: Locale", "From: \"Anna Rossi\" <anna@kesto.test>",
                    "To: messageuser@kesto.test", "Subject: In attesa " + tag, "", "testo"}));
    FileStream file;
    ASSERT_TRUE(file.open(String(app.dir.file("Uscita/3.eml")), FileStream::ReadShared));
    MessageWindowParams p;
    p.newMessage = false;
    p.source = &file;
    p.sourceSize = file.size();
    // The folder and the file name tell the window which stored message it has open; they are what
    // it needs to remove that message after the send.
    p.sourceFolder = "Uscita";
    p.sourceFile = "3.eml";
    OpenWindow w(app, p);
    ASSERT_TRUE(spinUntil([&] { return w.text(kSubjectBox) == "In attesa " + tag && !progressDialog(); }));
    w.command(kCmdSendNow);
    ASSERT_TRUE(progressEndsWith("Invio eseguito"));   // no copy asked for: the window stays
    EXPECT_EQ(fetchAndDelete("messageuser", tag).size(), 1u);
    // The window removes it once its send has returned, beside the dialog's end.
    EXPECT_TRUE(spinUntil([&] { return ::access(app.dir.file("Uscita/3.eml").c_str(), F_OK) != 0; }, 5000));
}

TEST_F(Servers, ANewsArticleAndItsAnswerInTheGroup) {
    OpenWindow w(app, fresh(true));
    ASSERT_TRUE(w.w);
    EXPECT_EQ(w.text(kSenderBox), "lavoro");   // the default news identity
    const std::string subject = "Domanda " + token();
    addRecipient(w, "Prove", kAddToButton);
    type(w, kSubjectBox, subject);
    // A line with a single dot ends an article in the news protocol, so it has to be escaped when
    // posting or the text would be cut there.
    type(w, kTextBox, "C'e' qualcuno?\r\n.");
    w.command(kCmdSendNow);
    ASSERT_TRUE(spinUntil([&] { return w.closed(); }, 30000));
    const std::string article = fetchArticle(subject);
    ASSERT_FALSE(article.empty());
    EXPECT_EQ(headerValue(article, "Newsgroups"), "local.message");
    EXPECT_NE(headerValue(article, "X-Newsreader").find("Ostravelia Kesto"), std::string::npos);
    const std::string id = headerValue(article, "Message-ID");
    ASSERT_FALSE(id.empty());

    // Read from the server and answered in the group: the chain grows.
    std::string parent = article;
    std::string chain;
    // The first round answers an article without References, so the chain is just its Message-ID.
    // The second answers that answer, and the chain becomes the first id, a blank and the second
    // id.
    for (int round = 0; round < 2; ++round) {
        ScriptedAccess source(parent);
        MessageWindowParams p;
        p.provider = app.provider;
        p.newMessage = false;
        p.source = &source;
        p.sourceSize = static_cast<int64_t>(parent.size());
        OpenWindow reader(app, p);
        ASSERT_TRUE(spinUntil([&] { return !reader.text(kSubjectBox).empty() && !progressDialog(); }));
        reader.command(kCmdReplyAll);
        ASSERT_TRUE(spinUntil([&] { return reader.w->mode() == kMessageModeReplyAll; }));
        EXPECT_TRUE(reader.w->newsMode());
        ASSERT_TRUE(spinUntil([&] { return reader.text(kTextBox).find(" ha scritto:\r\n>>") != std::string::npos; }));
        EXPECT_EQ(reader.rows(kRecipientList), std::vector<std::string>({"A|Prove"}));
        const std::string parentId = headerValue(parent, "Message-ID");
        const std::string parentRefs = headerValue(parent, "References");
        chain = parentRefs.empty() ? parentId : parentRefs + " " + parentId;
        const std::string marker = "Risposta " + std::to_string(round) + " " + token();
        // Replaces the quoted text with a unique line. The subject is the same in both rounds, so
        // only this line identifies the new answer on the server.
        type(reader, kTextBox, marker);
        reader.command(kCmdSendNow);
        ASSERT_TRUE(spinUntil([&] { return reader.closed(); }, 30000));
        parent = fetchArticle(marker);
        ASSERT_FALSE(parent.empty());
        EXPECT_EQ(headerValue(parent, "References"), chain);
        // Also holds in the second round, where the parent's subject already starts with "Re: "
        // and must not get another one.
        EXPECT_EQ(headerValue(parent, "Subject"), "Re: " + subject);
    }
    EXPECT_EQ(chain.rfind(id, 0), 0u);
}

TEST_F(Servers, TheEndingsOfASend) {
    const TestServers& servers = TestServers::get();
    // One window serves all the sends below: a failed send leaves it open with its content, and
    // only the server, the password or the copy setting changes between them.
    OpenWindow w(app, fresh());
    addRecipient(w, "messageuser@kesto.test", kAddToButton);
    type(w, kSubjectBox, "Esiti " + token());
    type(w, kTextBox, "testo");

    // Nobody listens there.
    int port = 0;
    int fd = listenOnLoopback(&port);
    // The listener is only used to obtain a port number. Once it is closed, a connection to that
    // port is refused at once.
    ASSERT_GE(fd, 0);
    ::close(fd);
    type(w, kProviderBox, "127.0.0.1:" + std::to_string(port));
    w.command(kCmdSendNow);
    QWidget* d = nullptr;
    // Only the beginning is compared, as the rest is the system's reason for the failure. The
    // whole text is then passed on to progressEndsWith, which waits for the closing button.
    ASSERT_TRUE(spinUntil([&] { return (d = progressDialog()) && progressText(d).rfind("Connessione fallita. ", 0) == 0; }));
    ASSERT_TRUE(progressEndsWith(progressText(d)));

    // A refused password (the log-in is part of connecting): the server's
    // answer, never the password.
    app.provider->smtp.password = "sbagliata";
    type(w, kProviderBox, "Locale");
    w.command(kCmdSendNow);
    // 535 is the SMTP reply to a failed authentication. It shows that the server was reached and
    // that its answer is passed on to the user.
    ASSERT_TRUE(spinUntil([&] { return (d = progressDialog()) && progressText(d).rfind("Connessione fallita. Server: 535", 0) == 0; }))
        << (d ? progressText(d) : "");
    EXPECT_EQ(progressText(d).find("sbagliata"), std::string::npos);
    ASSERT_TRUE(progressEndsWith(progressText(d)));

    // A server that never greets: Cancel ends it.
    int silentPort = 0;
    // The listener accepts nothing, but the system completes the connection for it. The client is
    // therefore connected and waits for a greeting that never comes, which is the moment Cancel
    // has to interrupt.
    int silent = listenOnLoopback(&silentPort);
    ASSERT_GE(silent, 0);
    type(w, kProviderBox, "127.0.0.1:" + std::to_string(silentPort));
    w.command(kCmdSendNow);
    ASSERT_TRUE(spinUntil([&] { return (d = progressDialog()) && progressText(d) == "Connessione in corso..."; }));
    QTest::mouseClick(progressButton(d), Qt::LeftButton);
    ASSERT_TRUE(progressEndsWith("Invio annullato"));
    ::close(silent);

    // Sent, but the copy has no folder to go into; then sent with no copy.
    app.provider->smtp.password = String(servers.value("MESSAGEUSER_PASS"));
    type(w, kProviderBox, "Locale");
    ::rmdir(app.dir.file("Inviata").c_str());
    // Nothing was saved by the earlier sends, so the folder was empty and rmdir could remove it.
    // The message goes out and only the copy fails, and that keeps the window open.
    w.command(kCmdSendNow);
    ASSERT_TRUE(progressEndsWith("Invio eseguito (ma non salvato)", 30000));
    EXPECT_FALSE(w.closed());
    QTest::mouseClick(w.child<QCheckBox>(kKeepCopyBox), Qt::LeftButton);
    // Waits until the box has really changed, so that the next send does not start with the old
    // setting.
    ASSERT_TRUE(spinUntil([&] { return !w.checked(kKeepCopyBox); }));
    w.command(kCmdSendNow);
    ASSERT_TRUE(progressEndsWith("Invio eseguito", 30000));
    EXPECT_FALSE(w.closed());
    // The window stays open because no copy was kept, yet the message counts as dealt with and not
    // as unsaved work.
    EXPECT_FALSE(w.w->isModified());
    // Only the last two sends reached the server; the refused connection, the wrong password and
    // the cancelled attempt delivered nothing. The search uses the fixed word, as the full subject
    // was not kept.
    EXPECT_EQ(fetchAndDelete("messageuser", "Esiti ").size(), 2u);
}

}  // namespace
