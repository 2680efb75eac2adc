// "Salva" of a shown message and its forward write again, byte for byte,
// what the user left as it was: the text in its own charset and transfer
// encoding, the header fields as they stood, each attachment whole (its own
// header lines, Content-ID included, and its base64 lines as they were cut).
// What the user changed goes as new text.
#include <gtest/gtest.h>
#include <QTest>
#include "base/FileStream.h"
#include "base/StringStream.h"
#include "mail/Base64.h"
#include "mail/Message.h"
#include "tests/mail/PythonOracle.h"
#include "tests/windows/message/MessageWindowFixture.h"
#include "windows/message/ReceivedMessage.h"

namespace {

// A KOI8-R text sent as 8 bit: a line longer than 76 characters, a no-break
// space and a lone CR inside a line (the text box starts a new paragraph
// there); the subject and the sender as KOI8-R encoded words.
const std::string kKoi8Text = std::string("\xF0\xD2\xC9\xD7\xC5\xD4, \xE1\xCE\xCE\xC1!\r\n") +
    "\xFC\xD4\xCF \xC4\xCC\xC9\xCE\xCE\xC1\xD1 \xD3\xD4\xD2\xCF\xCB\xC1 \xD0\xC9\xD3\xD8\xCD\xC1, \xCB\xCF\xD4\xCF\xD2"
    "\xC1\xD1 \xDA\xC1\xCE\xC9\xCD\xC1\xC5\xD4 \xC2\xCF\xCC\xD8\xDB\xC5 \xD3\xC5\xCD\xC9\xC4\xC5\xD3\xD1\xD4\xC9 \xDB"
    "\xC5\xD3\xD4\xC9 \xD3\xC9\xCD\xD7\xCF\xCC\xCF\xD7 \xD0\xCF\xC4\xD2\xD1\xC4 \xC2\xC5\xDA \xD0\xC5\xD2\xC5\xCE\xCF"
    "\xD3\xC1.\r\n"
    "\xE3\xC5\xCE\xC1:\x9A" "100 \x0Dr\r\n";
const std::string kKoi8 = crlf({"From: =?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@example.ru>", "To: anna@kesto.test",
                                "Subject: =?KOI8-R?B?8NLJ18XUIMnaIO3P08vX2Q==?=", "MIME-Version: 1.0",
                                "Content-Type: text/plain; charset=koi8-r", "Content-Transfer-Encoding: 8bit", ""}) +
                          kKoi8Text;

// A Shift_JIS text in base64 and a picture whose base64 lines are 72
// characters long (the program writes 76), with a Content-ID.
const std::string kSjisBytes =
    "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81" "A\x83" "A\x83\x93\x83i\x82\xB3\x82\xF1\x81" "B\r\n"
    "\x8E\xCA\x90^\x82\xF0\x91\x97\x82\xE8\x82\xDC\x82\xB7\x81" "B\r\n";
const std::string kSjisBody = "grGC8YLJgr+CzYFBg0GDk4NpgrOC8YFCDQqOypBegvCRl4LogtyCt4FCDQo=\r\n";
const std::string kPicturePart = crlf({
    "Content-Type: image/png; name=\"punto.png\"",
    "Content-Transfer-Encoding: base64",
    "Content-Disposition: attachment; filename=\"punto.png\"",
    "Content-ID: <p1@example.jp>",
    "",
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1",
    "Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWpr",
    "bG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch",
    "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX",
    "2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/wABAgMEBQYHCAkKCwwN",
    "Dg8QERITFBUWFxgZGhscHR4fICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj9AQUJD",
    "REVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5",
    "ent8fX5/gIGCg4SFhoeIiYqLjI2Oj5CRkpOUlZaXmJmam5ydnp+goaKjpKWmp6ipqqusra6v",
    "sLGys7S1tre4ubq7vL2+v8DBwsPExcbHyMnKy8zNzs/Q0dLT1NXW19jZ2tvc3d7f4OHi4+Tl",
    "5ufo6err7O3u7/Dx8vP09fb3+Pn6+/z9/v8="});
// The first delimiter follows its part's last line directly, the closing one
// an empty line: both ways of ending a part.
const std::string kSjis = crlf({"From: Tanaka <t@example.jp>", "To: anna@kesto.test, bruno@kesto.test",
                                "Subject: =?shift_jis?B?jsqQXg==?=", "MIME-Version: 1.0",
                                "Content-Type: multipart/mixed; boundary=\"XyZ\"", "", "Preambolo", "--XyZ",
                                "Content-Type: text/plain; charset=shift_jis", "Content-Transfer-Encoding: base64",
                                ""}) +
                          kSjisBody + "--XyZ\r\n" + kPicturePart + "\r\n--XyZ--\r\n";

// Parts inside a nested multipart, one ended by the inner closing delimiter;
// an ISO-8859-15 text in quoted-printable.
const std::string kHtmlPart = crlf({"Content-Type: text/html; charset=utf-8", "", "<p>Caff\xC3\xA8</p>"});
const std::string kPdfPart = crlf({"Content-Type: application/pdf; name=\"doc.pdf\"", "Content-Transfer-Encoding: base64",
                                   "", "JVBE", "Ri0xLjQK"});
const std::string kNested = crlf({"From: Bruno <bruno@kesto.test>", "To: anna@kesto.test", "Subject: Annidato",
                                  "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"B1\"", "", "--B1",
                                  "Content-Type: multipart/alternative; boundary=\"B2\"", "", "--B2",
                                  "Content-Type: text/plain; charset=iso-8859-15",
                                  "Content-Transfer-Encoding: quoted-printable", "", "Costa 5 =A4, caff=E8 compreso=",
                                  " e lungo", "--B2"}) +
                            kHtmlPart + "--B2--\r\n--B1\r\n" + kPdfPart + "--B1--\r\n";
// A message cut short inside its attachment: what came is kept as it came.
const std::string kCut = crlf({"From: Bruno <bruno@kesto.test>", "Subject: Tronco", "MIME-Version: 1.0",
                               "Content-Type: multipart/mixed; boundary=\"C\"", "", "--C", "Content-Type: text/plain",
                               "", "Testo", "--C"}) +
                         kPdfPart;

class KeptParts : public ::testing::Test {
protected:
    void SetUp() override { guiTestLoop(); }

    // The message shown from the folder "Posta", as the mailbox window opens it.
    std::unique_ptr<OpenWindow> show(const std::string& message) {
        writeFile(app.dir.file("Posta/7.eml"), message);
        source = std::make_unique<FileStream>();
        EXPECT_TRUE(source->open(String(app.dir.file("Posta/7.eml")), FileStream::ReadShared));
        MessageWindowParams p;
        p.newMessage = false;
        p.provider = app.provider;
        p.source = source.get();
        p.sourceSize = static_cast<int64_t>(message.size());
        p.sourceFolder = "Posta";
        p.sourceFile = "7.eml";
        return opened(p);
    }
    // The message loaded for forwarding, as the mailbox window's "Inoltra" opens it.
    std::unique_ptr<OpenWindow> forward(const std::string& message) {
        access = std::make_unique<ScriptedAccess>(message);
        MessageWindowParams p;
        p.newMessage = true;
        p.mode = kMessageModeForward;
        p.provider = app.provider;
        p.source = access.get();
        p.sourceSize = static_cast<int64_t>(message.size());
        return opened(p);
    }
    std::unique_ptr<OpenWindow> opened(const MessageWindowParams& p) {
        MessageWindowParams q = p;
        q.loan = &loan;
        loan.count = 0;
        auto w = std::make_unique<OpenWindow>(app, q);
        EXPECT_TRUE(spinUntil([&] { return loan.count > 0; }));
        spinUntil([] { return progressDialog() == nullptr; }, 3000);
        return w;
    }
    // "Salva": the window writes the shown message over its file and closes.
    std::string saveInPlace(OpenWindow& w) {
        w.command(kCmdSave);
        EXPECT_TRUE(spinUntil([&] { return w.closed(); }));
        return readFile(app.dir.file("Posta/7.eml"));
    }
    std::string saveToFile(OpenWindow& w) {
        files.save = app.dir.file("salvato-" + std::to_string(++saves) + ".eml");
        w.command(kCmdSaveToFile);
        EXPECT_TRUE(progressEndsWith("Salvataggio eseguito"));
        return readFile(files.save);
    }
    static void typeText(OpenWindow& w, int id, const std::string& utf8) {
        const QString q = QString::fromStdString(utf8).replace("\r\n", "\n");
        if (auto* e = w.child<QLineEdit>(id)) e->setText(q);
        else if (auto* t = w.child<QPlainTextEdit>(id)) t->setPlainText(q);
    }
    static std::string textOf(OpenWindow& w) {
        return w.child<QPlainTextEdit>(kTextBox)->toPlainText().replace("\n", "\r\n").toStdString();
    }
    // The first text part of a message: its charset and its decoded bytes.
    struct TextPart {
        std::string charset, bytes;
    };
    static TextPart firstText(const std::string& file) {
        String source(file);
        StringStream in(source);
        Message m;
        m.reset();
        m.parseHeaders(in);
        if (m.multipart)
            while (m.nextPart(in) && m.part.kind != MessagePart::KindText) {
            }
        String bytes;
        StringStream out(bytes);
        m.readBody(in, out);
        return {m.part.charset.str(), bytes.str()};
    }
    std::vector<std::string> python(const std::string& message) {
        const std::string path = app.dir.file("python-" + std::to_string(++saves) + ".eml");
        writeFile(path, message);
        return pythonDecoded(path);
    }

    TestApp app;
    ScriptedBoxes boxes;
    ChosenFiles files;
    CountingLoan loan;
    std::unique_ptr<FileStream> source;
    std::unique_ptr<ScriptedAccess> access;
    int saves = 0;
};

TEST_F(KeptParts, SavingAShownMessageUneditedKeepsEveryPartAsItStood) {
    struct Case {
        const char* label;
        const std::string& message;
        std::vector<std::string> keptWhole;   // each found in the saved file as written
    };
    const Case cases[] = {
        {"KOI8-R, 8 bit",
         kKoi8,
         {"From: =?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@example.ru>\r\nTo: anna@kesto.test\r\n",
          "\r\nSubject: =?KOI8-R?B?8NLJ18XUIMnaIO3P08vX2Q==?=\r\n",
          "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + kKoi8Text}},
        {"Shift_JIS in base64 and a picture",
         kSjis,
         {"\r\nSubject: =?shift_jis?B?jsqQXg==?=\r\n", "To: anna@kesto.test, bruno@kesto.test\r\n",
          "Content-Type: text/plain; charset=shift_jis\r\nContent-Transfer-Encoding: base64\r\n"
          "Content-Disposition: inline\r\n\r\n" + kSjisBody,
          "\r\n" + kPicturePart + "\r\n--"}},
        {"nested multipart",
         kNested,
         {"Content-Type: text/plain; charset=iso-8859-15\r\nContent-Transfer-Encoding: quoted-printable\r\n"
          "Content-Disposition: inline\r\n\r\nCosta 5 =A4, caff=E8 compreso=\r\n e lungo\r\n--",
          "\r\n" + kHtmlPart + "--", "\r\n" + kPdfPart + "--"}},
        {"cut short", kCut, {"\r\n\r\nTesto\r\n--", "\r\n" + kPdfPart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto w = show(c.message);
        const std::string saved = saveInPlace(*w);
        for (const std::string& whole : c.keptWhole) EXPECT_NE(saved.find(whole), std::string::npos) << whole << "\n" << saved;
        const TextPart before = firstText(c.message), after = firstText(saved);
        EXPECT_EQ(after.charset, before.charset);
        EXPECT_EQ(after.bytes, before.bytes);
        const std::vector<std::string> readBefore = python(c.message), readAfter = python(saved);
        ASSERT_EQ(readAfter.size(), 3u) << "python3 could not read the saved message";
        EXPECT_EQ(readAfter, readBefore);
    }
}

TEST_F(KeptParts, WhatTheUserEditedGoesAsNewTextTheRestAsItStood) {
    // The KOI8-R text with a word added: the whole text is new (UTF-8, as the
    // Cyrillic does not fit Windows-1252); the untouched sender stays as it stood.
    auto w = show(kKoi8);
    typeText(*w, kTextBox, textOf(*w) + "\xD0\x94\xD0\xB0!");
    std::string saved = saveInPlace(*w);
    TextPart text = firstText(saved);
    EXPECT_EQ(text.charset, "UTF-8");
    EXPECT_EQ(text.bytes.substr(0, 25), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0!\r\n");
    EXPECT_NE(saved.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    EXPECT_NE(saved.find("From: =?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@example.ru>\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nSubject: =?KOI8-R?B?8NLJ18XUIMnaIO3P08vX2Q==?=\r\n"), std::string::npos);

    // A new subject and one recipient less: those are written anew; the
    // picture, left alone, stays whole.
    w = show(kSjis);
    typeText(*w, kSubjectBox, "Foto d'estate");
    w->w->recipientList().deleteItem(1);
    saved = saveInPlace(*w);
    EXPECT_NE(saved.find("\r\nSubject: Foto d'estate\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nTo: anna@kesto.test\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\n" + kPicturePart + "\r\n--"), std::string::npos);
    EXPECT_NE(saved.find(kSjisBody), std::string::npos);
}

TEST_F(KeptParts, AForwardKeepsTheAttachmentsAndTheTextsCharset) {
    // Both ways to forward: "Inoltra" from the mailbox window, and from the
    // window that shows the message.
    for (const bool fromShown : {false, true}) {
        SCOPED_TRACE(fromShown ? "forwarded from the shown message" : "opened for forwarding");
        std::unique_ptr<OpenWindow> w;
        if (fromShown) {
            w = show(kSjis);
            w->command(kCmdForward);
            ASSERT_TRUE(spinUntil([&] { return w->w->mode() == kMessageModeForward; }));
        } else {
            w = forward(kSjis);
        }
        ASSERT_EQ(w->rows(kAttachmentList).size(), 1u);
        const std::string saved = saveToFile(*w);
        EXPECT_NE(saved.find("\r\n" + kPicturePart + "\r\n--"), std::string::npos) << saved;
        TextPart text = firstText(saved);
        EXPECT_EQ(text.charset, "shift_jis");
        ASSERT_GT(text.bytes.size(), kSjisBytes.size());
        EXPECT_EQ(text.bytes.substr(text.bytes.size() - kSjisBytes.size()), kSjisBytes);
        const std::vector<std::string> read = python(saved);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read[2], textOf(*w)) << "python reads the text as shown";
    }
}

TEST_F(KeptParts, ANoteBeforeAForwardedTextOrAnEditedAttachmentIsNewText) {
    auto w = forward(kSjis);
    const std::string shown = textOf(*w);
    // A note the received charset holds: the text stays Shift_JIS.
    typeText(*w, kTextBox, "Ti inoltro le foto.\r\n" + shown);
    TextPart text = firstText(saveToFile(*w));
    EXPECT_EQ(text.charset, "shift_jis");
    EXPECT_EQ(text.bytes.rfind("Ti inoltro le foto.\r\n", 0), 0u);
    // One it does not hold ("è"): the whole text is new.
    typeText(*w, kTextBox, "Ecco com'\xC3\xA8 venuta.\r\n" + shown);
    text = firstText(saveToFile(*w));
    EXPECT_EQ(text.charset, "UTF-8");
    EXPECT_EQ(text.bytes.rfind("Ecco com'\xC3\xA8 venuta.\r\n", 0), 0u);

    // The attachment's file changed (opened in an editor and saved): its new
    // content goes, encoded from the file.
    const std::vector<std::string> rows = w->rows(kAttachmentList);
    ASSERT_EQ(rows.size(), 1u);
    const std::string path = rows[0].substr(rows[0].rfind('|') + 1);
    ASSERT_FALSE(path.empty());
    writeFile(path, "ritoccata");
    const std::string saved = saveToFile(*w);
    EXPECT_EQ(saved.find("Content-ID: <p1@example.jp>"), std::string::npos);
    EXPECT_NE(saved.find("\r\n\r\ncml0b2NjYXRh\r\n"), std::string::npos) << saved;
}

// Bytes 0..n-1 of a running pattern in base64, cut in lines of `length`
// characters joined by `breakText`.
std::string encodedLines(size_t n, size_t length, const std::string& breakText = "\r\n") {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 13 + i / 256);
    const std::string all = encodeBase64(bytes.data(), bytes.size()).str();
    std::string out;
    for (size_t at = 0; at < all.size(); at += length) out += (at ? breakText : "") + all.substr(at, length);
    return out;
}

TEST_F(KeptParts, AnAttachmentOfTheEncodersFormIsEncodedAgainAnyOtherCopiedAsItStood) {
    // Kept in a file of its own is the attachment's header only when the
    // program's encoder gives its base64 back from the decoded bytes; either
    // way "Salva" writes the part as it stood.
    const std::string lines76 = encodedLines(5000, 76);
    struct Case {
        const char* label;
        std::string body;
        size_t lineLength;   // 0: copied as it stood
    } cases[] = {
        {"76 characters a line", lines76, 76},
        {"64 characters a line, an empty line before the delimiter", encodedLines(5000, 64) + "\r\n", 64},
        {"a last line of 4 characters", encodedLines(57 * 40 + 1, 76), 76},
        {"the padding missing", lines76.substr(0, lines76.size() - 2), 0},
        {"a blank line in the middle", encodedLines(3000, 76) + "\r\n\r\n" + encodedLines(900, 76), 0},
        {"LF only", encodedLines(5000, 76, "\n"), 0},
    };
    const std::string header = crlf({"Content-Type: application/octet-stream; name=\"dati.bin\"",
                                     "Content-Transfer-Encoding: base64", "Content-Disposition: attachment", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string part = header + c.body;
        const std::string message =
            crlf({"From: Bruno <bruno@kesto.test>", "To: anna@kesto.test", "Subject: Dati", "MIME-Version: 1.0",
                  "Content-Type: multipart/mixed; boundary=\"D\"", "", "--D", "Content-Type: text/plain", "", "Ecco",
                  "--D"}) +
            part + "\r\n--D--\r\n";
        auto w = show(message);
        const std::shared_ptr<const ReceivedMessage> received = w->w->received();
        ASSERT_TRUE(received);
        ASSERT_EQ(received->parts.size(), 1u);
        EXPECT_EQ(received->parts[0].lineLength, c.lineLength);
        EXPECT_EQ(readFile(received->parts[0].wholePart.str()), c.lineLength ? header : part);
        const std::string saved = saveInPlace(*w);
        EXPECT_NE(saved.find("\r\n" + part + "\r\n--"), std::string::npos) << saved;
    }
}

}  // namespace
