// Filling the window from a message: which parts become text and which
// attachments, quoting per mode, news references, and the endings of a load
// (done, failed, cancelled) with the lent access given back once each time.
#include <gtest/gtest.h>
#include "tests/windows/message/MessageWindowFixture.h"

namespace {

// Each test declares its source as a local before the window, so the window is destroyed first and
// the source outlives the load that reads from it. The loan belongs to the fixture and can still
// be checked after the window is gone.
class Loading : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }
    TestApp app;
    ScriptedBoxes boxes;
    CountingLoan loan;

    // Any mode other than show opens a new message that is filled from the source. The size is a
    // fixed 1000, whatever the length of the scripted text.
    MessageWindowParams shown(ScriptedAccess& source, int mode = kMessageModeShow) {
        MessageWindowParams p;
        p.newMessage = mode != kMessageModeShow;
        p.mode = mode;
        p.source = &source;
        p.sourceSize = 1000;
        p.loan = &loan;
        return p;
    }
    // Opens the window on the message and waits until the load is over.
    std::unique_ptr<OpenWindow> open(ScriptedAccess& source, int mode = kMessageModeShow) {
        // The load is over when the loan is back, and the progress dialog may close a little
        // later, hence the second wait. A test that opens several windows must set loan.count to 0
        // before each one, or the first wait ends at once on the old count.
        auto w = std::make_unique<OpenWindow>(app, shown(source, mode));
        EXPECT_TRUE(spinUntil([&] { return loan.count > 0; }));
        spinUntil([] { return progressDialog() == nullptr; }, 3000);
        return w;
    }
};

const std::string kHeader = crlf({"From: Bruno Bianchi <bruno@kesto.test>", "To: anna@kesto.test",
                                  "Subject: Prova", "Date: Thu, 01 Mar 2001 14:05:09 +0100"});

// Builds a text part, an HTML part and a PDF part. Flat, all three are separated by B1. Nested,
// the first two sit in a multipart/alternative with its own boundary B2, which is closed before B1
// goes on to the PDF.
std::string mixed(bool nested) {
    std::vector<std::string> l = {"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"B1\"", "", "--B1"};
    if (nested) {
        l.insert(l.end(), {"Content-Type: multipart/alternative; boundary=\"B2\"", "", "--B2"});
    }
    // The delimiter between text and HTML must belong to the innermost open multipart: B2 when
    // nested, B1 when flat.
    l.insert(l.end(), {"Content-Type: text/plain", "", "Testo semplice", nested ? "--B2" : "--B1",
                       "Content-Type: text/html", "", "<p>Testo</p>"});
    if (nested) l.insert(l.end(), {"--B2--"});
    l.insert(l.end(), {"--B1", "Content-Type: application/pdf; name=\"doc.pdf\"", "Content-Transfer-Encoding: base64",
                       "", "JVBERi0xLjQK", "--B1--"});
    return kHeader + crlf(l);
}

// Only the plain text fills the text box; the HTML version is listed as a file in both cases. The
// nested message gives one more row, for the alternative container itself.
TEST_F(Loading, PartsBecomeTextOrListedAttachments) {
    struct Case {
        bool nested;
        std::vector<std::string> names;
    } cases[] = {
        {false, {"file.html", "doc.pdf"}},
        {true, {"file.alternative", "file.html", "doc.pdf"}},
    };
    for (const Case& c : cases) {
        ScriptedAccess source(mixed(c.nested));
        loan.count = 0;
        auto w = open(source);
        EXPECT_EQ(w->text(kTextBox), "Testo semplice\r\n");
        std::vector<std::string> rows = w->rows(kAttachmentList);
        ASSERT_EQ(rows.size(), c.names.size());
        // A row reads size|name|path, so the bars on both sides make this match the whole name and
        // not a part of it.
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_NE(rows[i].find("|" + c.names[i] + "|"), std::string::npos) << rows[i];
        // The PDF part is decoded into its file, which the row names.
        std::string last = rows.back();
        std::string path = last.substr(last.rfind('|') + 1);
        EXPECT_EQ(readFile(path), "%PDF-1.4\n");
        // The 12 base64 characters JVBERi0xLjQK carry 12 / 4 * 3 = 9 bytes, and the row gives this
        // decoded size, not the encoded one.
        EXPECT_EQ(last.substr(0, last.find('|')), "9");
        EXPECT_EQ(path.find(".pdf"), path.size() - 4);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Only the owner may read or write the file, since it holds the content of someone's mail.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(w->text(kSubjectBox), "Prova");
        EXPECT_EQ(w->text(kSenderBox), "bruno");   // the contact's alias
        EXPECT_EQ(w->rows(kRecipientList), std::vector<std::string>({"A|anna@kesto.test"}));
        // Exactly one return: a second one would be as wrong as none, and the wait in open() only
        // proves that there was at least one.
        EXPECT_EQ(loan.count.load(), 1);
        EXPECT_TRUE(loan.lastWhole);
        w.reset();
        // The window's files go with it.
        EXPECT_NE(::stat(path.c_str(), &st), 0);
    }
}

// The paragraph tag becomes a line break, the bold tags vanish and the br tag starts a new line,
// which gives "\r\nCiao Anna\r\nriga". Unlike plain text, the converted text gets no ">>" in the
// replies. The only recipient is one of our identities, so both replies also carry its signature.
TEST_F(Loading, AnHtmlOnlyMessageIsConvertedAndListedInEveryMode) {
    const std::string message = kHeader + crlf({"Content-Type: text/html", "", "<p>Ciao <b>Anna</b><br>riga"});
    struct Case {
        int mode;
        std::string text;
    } cases[] = {
        {kMessageModeShow, "\r\nCiao Anna\r\nriga"},
        {kMessageModeReply, "\r\nCiao Anna\r\nriga\r\n-- \r\nAnna\r\n"},
        {kMessageModeReplyAll, "Bruno Bianchi <bruno@kesto.test> ha scritto:\r\n\r\nCiao Anna\r\nriga\r\n-- \r\nAnna\r\n"},
    };
    for (const Case& c : cases) {
        ScriptedAccess source(message);
        loan.count = 0;
        auto w = open(source, c.mode);
        EXPECT_EQ(w->text(kTextBox), c.text) << c.mode;
        std::vector<std::string> rows = w->rows(kAttachmentList);
        ASSERT_EQ(rows.size(), 1u) << c.mode;
        EXPECT_NE(rows[0].find("|testo.htm|"), std::string::npos);
        // The listed file keeps the markup as it came, with the unclosed paragraph; the conversion
        // affects the text box alone.
        EXPECT_EQ(readFile(rows[0].substr(rows[0].rfind('|') + 1)), "<p>Ciao <b>Anna</b><br>riga\r\n");
    }
}

// With no name in the header, the row is called file.pdf after the content type. The text box
// stays empty instead of showing the encoded lines.
TEST_F(Loading, ALoneDocumentIsAnAttachmentNotText) {
    ScriptedAccess source(kHeader + crlf({"Content-Type: application/pdf", "Content-Transfer-Encoding: base64", "",
                                          "JVBERi0xLjQK"}));
    auto w = open(source);
    EXPECT_EQ(w->text(kTextBox), "");
    std::vector<std::string> rows = w->rows(kAttachmentList);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, rows[0].rfind('|')), "9|file.pdf");
    EXPECT_EQ(readFile(rows[0].substr(rows[0].rfind('|') + 1)), "%PDF-1.4\n");
}

TEST_F(Loading, RepliesQuoteAndForwardsCarryTheHeader) {
    // The second Cc line starts with a space and so continues the first. Its encoded word holds
    // =2C, a comma inside the name, which must not split the address in two once it is decoded.
    const std::string message =
        kHeader + crlf({"Cc: Lavoro <anna.rossi@lavoro.test>, carla@kesto.test,", " =?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x.de>",
                        "", "prima", "seconda"});
    // Here entry is the text left in the recipient entry field and rows are the recipients already
    // in the list. Both replies put the original sender's alias in the entry field; a forward
    // leaves it empty for the user to fill.
    struct Case {
        int mode;
        std::string subject, sender, entry, text;
        std::vector<std::string> rows;
    } cases[] = {
        // A plain reply starts without a sender when the recipients do not
        // name one identity, and so without a signature.
        {kMessageModeReply, "Re: Prova", "", "bruno", ">>prima\r\n>>seconda\r\n", {}},
        // Two of the recipients are ours: no identity is taken from them.
        {kMessageModeReplyAll, "Re: Prova", "anna", "bruno",
         "Bruno Bianchi <bruno@kesto.test> ha scritto:\r\n>>prima\r\n>>seconda\r\n\r\n-- \r\nAnna\r\n",
         {"Cc|carla@kesto.test", "Cc|\"M\xfcller, Hans\" <h@x.de>"}},   // a name with a comma is one entry
        {kMessageModeForward, "Fw: Prova", "anna", "",
         "\r\n-- \r\nAnna\r\n\r\n\r\n--- Messaggio originale ---\r\nDa: Bruno Bianchi <bruno@kesto.test>\r\n"
         "A: anna@kesto.test\r\nCc: Lavoro <anna.rossi@lavoro.test>, carla@kesto.test,M\xfcller, Hans <h@x.de>\r\n"
         "Data: Thu, 01 Mar 2001 14:05:09 +0100\r\nOggetto: Prova\r\n---------------------------\r\nprima\r\nseconda\r\n",
         {}},
    };
    for (const Case& c : cases) {
        ScriptedAccess source(message);
        loan.count = 0;
        auto w = open(source, c.mode);
        EXPECT_EQ(w->text(kSubjectBox), c.subject) << c.mode;
        EXPECT_EQ(w->text(kSenderBox), c.sender) << c.mode;
        EXPECT_EQ(w->text(kRecipientEntry), c.entry) << c.mode;
        EXPECT_EQ(w->text(kTextBox), c.text) << c.mode;
        EXPECT_EQ(w->rows(kRecipientList), c.rows) << c.mode;
        EXPECT_EQ(w->text(kDateBox), "") << c.mode;
    }
}

// The article's own Message-ID is added after the References it came with, oldest first, so <1>
// followed by <2> is what an answer to it needs.
TEST_F(Loading, ANewsArticleKeepsItsReferencesChain) {
    ScriptedAccess source(crlf({"From: Bruno <bruno@kesto.test>", "Newsgroups: local.message", "Subject: Domanda",
                                "Message-ID: <2@kesto.test>", "References: <1@kesto.test>", "", "testo"}));
    auto w = open(source);
    EXPECT_TRUE(w->w->newsMode());
    EXPECT_EQ(w->w->references().str(), "<1@kesto.test> <2@kesto.test>");
    EXPECT_EQ(w->rows(kRecipientList), std::vector<std::string>({"A|Prove"}));   // the group's mailbox
    EXPECT_FALSE(w->child<QPushButton>(kAddCcButton)->isVisible());
}

TEST_F(Loading, AReadFailureEndsInFailureWithWhatCameKept) {
    ScriptedAccess source(kHeader + crlf({"", "prima", "seconda", "terza"}));
    // Six lines get through: four of header, the blank one and "prima". The read of "seconda"
    // fails, so the text box keeps a single line.
    source.failAt = 6;
    MessageWindowParams p = shown(source);
    OpenWindow w(app, p);
    ASSERT_TRUE(progressEndsWith("Apertura fallita"));
    EXPECT_EQ(w.text(kTextBox), "prima\r\n");
    EXPECT_EQ(loan.count.load(), 1);
    // A load that broke off must not report the message as read to its end, even though part of it
    // is shown.
    EXPECT_FALSE(loan.lastWhole);
}

// The reader is held in the middle of the attachment, the stop is clicked, and only then is the
// held line let go. The order makes sure that the loader meets the stop inside this part and not
// before or after it.
TEST_F(Loading, CancelDuringALongAttachmentStopsThere) {
    std::vector<std::string> l = {"Content-Type: multipart/mixed; boundary=\"B\"", "", "--B",
                                  "Content-Type: text/plain", "", "testo", "--B",
                                  "Content-Type: application/octet-stream; name=\"grande.bin\"",
                                  "Content-Transfer-Encoding: base64", ""};
    for (int i = 0; i < 2000; ++i) l.push_back(std::string(76, 'A'));
    l.insert(l.end(), {"--B", "Content-Type: application/octet-stream; name=\"dopo.bin\"", "", "x", "--B--"});
    ScriptedAccess source(kHeader + crlf(l));
    // Four header lines and ten lines of structure come first, so the hold falls about 486 lines
    // into the 2000 of the attachment.
    source.holdAt = 500;   // well inside the first attachment
    OpenWindow w(app, shown(source));
    ASSERT_TRUE(spinUntil([&] { return source.reachedHold.load() && progressDialog(); }));
    EXPECT_EQ(progressText(progressDialog()), "File 'grande.bin'...");
    QTest::mouseClick(progressButton(progressDialog()), Qt::LeftButton);
    // The stop has reached the loader before the line comes.
    ASSERT_TRUE(spinUntil([&] { return w.w->loadStopRequested(); }));
    source.release = true;
    ASSERT_TRUE(progressEndsWith("Apertura annullata"));
    std::vector<std::string> rows = w.rows(kAttachmentList);
    ASSERT_EQ(rows.size(), 1u);   // the part after it was not read
    // The broken part keeps its row, but with size and path empty, since there is no complete file
    // to offer. The text read before it stays in the box.
    EXPECT_EQ(rows[0], "|grande.bin|");
    EXPECT_EQ(w.text(kTextBox), "testo\r\n");
    EXPECT_EQ(loan.count.load(), 1);
    EXPECT_FALSE(loan.lastWhole);
}

// "Annulla" inside a long text, and "Interrompi" after it (the kill): the
// loader stops within a piece of the text and gives the access back not
// whole, leaving the connection open for the mailbox's worker to read the
// rest away; closing it would end the mailbox's session without its QUIT.
TEST_F(Loading, AStopOrAKillInsideALongTextLeavesTheRestToTheWorker) {
    // The empty first element ends the header, so all 20000 lines that follow are body text.
    std::vector<std::string> l = {""};
    for (int i = 0; i < 20000; ++i) l.push_back("riga " + std::to_string(i) + std::string(40, '.'));
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "stop, then kill" : "stop");
        loan.count = 0;
        ScriptedAccess source(kHeader + crlf(l));
        source.holdAt = 500;
        OpenWindow w(app, shown(source));
        ASSERT_TRUE(spinUntil([&] { return source.reachedHold.load() && progressDialog(); }));
        QTest::mouseClick(progressButton(progressDialog()), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return w.w->loadStopRequested(); }));
        // The second click goes to the same button while the line is still held. Its caption
        // changing to "&Termina" shows that the kill was taken, so the line is not released too
        // early.
        if (kill) {
            QTest::mouseClick(progressButton(progressDialog()), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return progressButton(progressDialog())->text() == "&Termina"; }));
        }
        source.release = true;
        ASSERT_TRUE(progressEndsWith("Apertura annullata"));
        EXPECT_EQ(loan.count.load(), 1);
        EXPECT_FALSE(loan.lastWhole);
        EXPECT_EQ(source.aborts.load(), 0);
        EXPECT_LT(source.next, source.lines.size() / 2) << "the rest is the worker's to read away";
        // A search with rfind from position 0 can match only at the start, so this checks that the
        // text read before the stop is still shown from its first line.
        EXPECT_EQ(w.text(kTextBox).rfind("riga 0....", 0), 0u);
    }
}

TEST_F(Loading, TheLoanComesBackWhenTheWindowEndsFirst) {
    ScriptedAccess source(kHeader + crlf({"", "prima", "seconda"}));
    source.holdAt = 3;
    {
        OpenWindow w(app, shown(source));
        ASSERT_TRUE(spinUntil([&] { return source.reachedHold.load(); }));
        w.thread.requestStop();   // the program ends while the message loads
        spinFor(100);
        // The held line is let go before the scope ends, so the loader can come out of its read
        // while the window is being destroyed. The count is checked after that, when no window is
        // left to give the loan back.
        source.release = true;
    }
    EXPECT_EQ(loan.count.load(), 1);
}

}  // namespace

namespace {

// A message made line by line as it is read: a text part, then `lines`
// base64 lines of 57 bytes each, each byte its position's low 8 bits mixed.
class BigMessage : public LineStream {
public:
    explicit BigMessage(long lines) : lines_(lines) {}
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override { count = length; return true; }
    bool atEnd() override { return done_; }
    bool readLine(String& line) override {
        static const char* head[] = {"From: Bruno <bruno@kesto.test>", "Subject: Archivio",
                                     "Content-Type: multipart/mixed; boundary=\"Z\"", "", "--Z",
                                     "Content-Type: text/plain", "", "in allegato", "--Z",
                                     "Content-Type: application/zip; name=\"archivio.zip\"",
                                     "Content-Transfer-Encoding: base64", ""};
        line.clear();
        if (headAt_ < 12) {
            line = head[headAt_++];
            return true;
        }
        if (bodyAt_ < lines_) {
            unsigned char raw[57];
            // 57 bytes divide evenly by 3 and become 76 characters, so no line needs padding and
            // each can be decoded on its own.
            for (int i = 0; i < 57; ++i) raw[i] = byteAt(bodyAt_ * 57 + i);
            ++bodyAt_;
            static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 57; i += 3) {
                // Three bytes make one 24-bit number, which is cut into four groups of 6 bits from
                // the top. For example 0x25 0x50 0x44 gives 9, 21, 1 and 4, written as "JVBE".
                uint32_t v = (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2];
                for (int k = 3; k >= 0; --k) line += a[(v >> (6 * k)) & 63];
            }
            return true;
        }
        if (!closed_) {
            closed_ = true;
            line = "--Z--";
            return true;
        }
        done_ = true;
        return false;
    }
    // The value depends on the position alone, so the test can check the finished file without a
    // copy of it. byteAt(0) is 0 and byteAt(1) is 187; a lost, doubled or moved line would show up
    // as wrong bytes.
    static unsigned char byteAt(long n) { return static_cast<unsigned char>((n * 2654435761u) >> 13); }

private:
    long lines_;
    int headAt_ = 0;
    long bodyAt_ = 0;
    bool closed_ = false, done_ = false;
};

// Linux gives the resident size as "VmRSS:", blanks, a number and "kB". std::stol skips the blanks
// and stops after the number. The result is 0 when there is no such line.
long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(Loading, AFiftyMegabyteAttachmentGoesToItsFileNotToMemory) {
    // A line is 76 characters plus CR and LF, so this gives 641025 lines and 36538425 decoded
    // bytes.
    const long lines = 50L * 1000 * 1000 / 78;   // 50 MB of base64 lines
    BigMessage source(lines);
    MessageWindowParams p;
    p.newMessage = false;
    p.source = &source;
    p.sourceSize = lines * 78;
    p.loan = &loan;
    spinFor(50);
    const long before = rssKb();
    long peak = before;
    OpenWindow w(app, p);
    ASSERT_TRUE(spinUntil([&] {
        // The peak is sampled each time the condition is evaluated, because memory taken during
        // the load may be free again by its end.
        peak = std::max(peak, rssKb());
        return loan.count > 0 && !progressDialog();
    }, 120000));
    // The limit of 20 MB is below the 36.5 MB of decoded data, so holding the whole attachment in
    // memory would exceed it.
    EXPECT_LT(peak - before, 20 * 1024) << "resident memory grew by " << (peak - before) << " KB";
    std::vector<std::string> rows = w.rows(kAttachmentList);
    ASSERT_EQ(rows.size(), 1u);
    const std::string path = rows[0].substr(rows[0].rfind('|') + 1);
    EXPECT_EQ(rows[0].substr(0, rows[0].find('|')), std::to_string(lines * 57));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    long n = 0, wrong = 0;
    // The last block is shorter than the buffer, so read fails on it although gcount is above 0.
    // The second condition lets those bytes be compared too.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i, ++n)
            if (static_cast<unsigned char>(buffer[static_cast<size_t>(i)]) != BigMessage::byteAt(n)) ++wrong;
    }
    EXPECT_EQ(n, lines * 57);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(w.text(kTextBox), "in allegato\r\n");
}

TEST_F(Loading, ATenMegabyteBodyReachesTheTextBoxWhole) {
    std::string body;
    const std::string line = "Riga del verbale della riunione con parole accentate: citt\xE0 perch\xE9 cos\xEC.";
    while (body.size() < 10 * 1000 * 1000) body += line + "\r\n";
    ScriptedAccess source(kHeader + "\r\n" + body);
    auto w = open(source);
    // The lengths can be equal only if each accented byte counts as one character and each line
    // end keeps both CR and LF. The wait goes on after open() to give the box time to take in all
    // the text.
    ASSERT_TRUE(spinUntil([&] { return w->w->textBox().textLength() == static_cast<int>(body.size()); }, 60000))
        << w->w->textBox().textLength();
    EXPECT_EQ(w->text(kTextBox), body);
    // Filling the box from the message is not an edit by the user, so it must not mark the window
    // as modified.
    EXPECT_FALSE(w->w->isModified());
}

}  // namespace
