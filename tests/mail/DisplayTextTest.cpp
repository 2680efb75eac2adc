// Message bytes as display text: real-shaped messages in many charsets read
// the way the mailbox list (subject, sender) and the preview and message
// window (the body through DisplayTextSink) read them, checked against
// Python's email package; the guess for undeclared text; streams cut anywhere.

#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "PythonOracle.h"
#include "base/FileStream.h"
#include "base/StringStream.h"
#include "mail/DisplayText.h"
#include "tests/support/TempDir.h"

using namespace std::string_view_literals;

namespace {

struct Shown {
    std::string subject, from, body;
};

// Reads a message as the windows do: header rows, then the first text part
// through the display sink in the part's charset.
Shown show(const std::string& text, int chunk = 0) {
    ChunkedStream source(text, chunk, 7);
    Message m;
    m.parseHeaders(source);
    Shown shown{displaySubject(m).str(), displayFrom(m).str(), {}};
    if (m.multipart) {
        while (m.nextPart(source) && m.part.kind != MessagePart::KindText) {
        }
    }
    String body;
    DisplayTextSink sink(body, m.part.charset.view());
    m.readBody(source, sink);
    sink.finish();
    shown.body = body.str();
    return shown;
}

struct Case {
    const char* label;
    const char* message;
    const char* subject;   // UTF-8 as shown
    const char* body;
    bool pythonAgrees;     // false where the program reads better than Python (see the case)
};

const Case cases[] = {
    {"UTF-8, quoted-printable, Q word",
     "From: =?UTF-8?Q?Andr=C3=A9?= <a@example.org>\r\nSubject: =?UTF-8?Q?Caff=C3=A8_e_=E2=82=AC?=\r\n"
     "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
     "Caff=C3=A8 a 1 =E2=82=AC =F0=9F=98=80\r\n",
     "Caff\xC3\xA8 e \xE2\x82\xAC", "Caff\xC3\xA8 a 1 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n", true},
    {"ISO-8859-1, 8bit",
     "From: a@example.org\r\nSubject: =?ISO-8859-1?Q?Citt=E0?=\r\nContent-Type: text/plain; charset=\"iso-8859-1\"\r\n\r\n"
     "Citt\xE0 e pi\xF9\r\n",
     "Citt\xC3\xA0", "Citt\xC3\xA0 e pi\xC3\xB9\r\n", true},
    {"ISO-8859-15 with the euro sign",
     "From: a@example.org\r\nSubject: =?iso-8859-15?B?pHVybw==?=\r\nContent-Type: text/plain; charset=ISO-8859-15\r\n\r\n"
     "Prezzo 10 \xA4\r\n",
     "\xE2\x82\xAC" "uro", "Prezzo 10 \xE2\x82\xAC\r\n", true},
    {"Windows-1252 quotes and euro",
     "From: a@example.org\r\nSubject: =?windows-1252?Q?=93ciao=94?=\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\n"
     "\x93" "ciao\x94 \x80 5\r\n",
     "\xE2\x80\x9C" "ciao\xE2\x80\x9D", "\xE2\x80\x9C" "ciao\xE2\x80\x9D \xE2\x82\xAC 5\r\n", true},
    {"KOI8-R",
     "From: =?koi8-r?B?8NLJ18XU?= <r@example.org>\r\nSubject: =?koi8-r?B?8NLJ18XU?=\r\n"
     "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n\xF0\xD2\xC9\xD7\xC5\xD4\r\n",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n", true},
    {"Shift_JIS in a multipart, base64",
     "From: a@example.org\r\nSubject: =?shift_jis?B?k/qWe4zq?=\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
     "--b\r\nContent-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: base64\r\n\r\nk/qWe4zqDQo=\r\n--b--\r\n",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n", true},
    {"encoded words split across two words and two lines, a character cut between them",
     "From: a@example.org\r\nSubject: =?UTF-8?Q?Caff=C3?=\r\n =?UTF-8?Q?=A8_al_bar?= oggi\r\n"
     "Content-Type: text/plain; charset=utf-8\r\n\r\nx\r\n",
     "Caff\xC3\xA8 al bar oggi", "x\r\n", true},
    // No label: Python takes the text as ASCII and shows U+FFFD; the program
    // guesses UTF-8 because the bytes are valid UTF-8.
    {"UTF-8 without a label, raw 8-bit subject",
     "From: a@example.org\r\nSubject: Caff\xC3\xA8\r\n\r\nCaff\xC3\xA8 \xE2\x82\xAC\r\n",
     "Caff\xC3\xA8", "Caff\xC3\xA8 \xE2\x82\xAC\r\n", false},
    {"Windows-1252 without a label",
     "From: a@example.org\r\nSubject: Caff\xE8\r\n\r\nCaff\xE8 \x80\r\n",
     "Caff\xC3\xA8", "Caff\xC3\xA8 \xE2\x82\xAC\r\n", false},
    // A wrong label: the bytes that are no UTF-8 show as Windows-1252 rather
    // than as U+FFFD, so nothing is lost from view.
    {"labelled UTF-8, written in Windows-1252",
     "From: a@example.org\r\nSubject: =?utf-8?Q?Caff=E8?=\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nCaff\xE8 ok \xC3\xA8\r\n",
     "Caff\xC3\xA8", "Caff\xC3\xA8 ok \xC3\xA8\r\n", false},
    {"an unknown charset",
     "From: a@example.org\r\nSubject: =?x-unknown-42?Q?Caff=E8?=\r\nContent-Type: text/plain; charset=x-unknown-42\r\n\r\nCaff\xE8\r\n",
     "Caff\xC3\xA8", "Caff\xC3\xA8\r\n", false},
};

TEST(DisplayText, RealShapedMessagesShowAsPythonReadsThem) {
    TempDir dir;
    for (const Case& c : cases) {
        Shown shown = show(c.message);
        EXPECT_EQ(shown.subject, c.subject) << c.label;
        EXPECT_EQ(shown.body, c.body) << c.label;
        // The same whatever pieces the stream delivers (characters cut anywhere).
        for (int chunk : {1, 3, -1}) {
            Shown pieces = show(c.message, chunk);
            EXPECT_EQ(pieces.subject, shown.subject) << c.label << " chunk " << chunk;
            EXPECT_EQ(pieces.body, shown.body) << c.label << " chunk " << chunk;
        }
        if (!c.pythonAgrees) continue;
        std::string path = dir.file("m.eml");
        ASSERT_TRUE(writeFileAtomically(path, c.message));
        std::vector<std::string> python = pythonDecoded(path);
        ASSERT_EQ(python.size(), 3u) << "python3 could not read " << c.label;
        EXPECT_EQ(shown.subject, python[0]) << c.label;
        EXPECT_EQ(shown.from, python[1]) << c.label;
        EXPECT_EQ(shown.body, python[2]) << c.label;
    }
}

TEST(DisplayText, TheGuessAndTheFallbacksLoseNoByte) {
    struct Text {
        std::string_view bytes;
        const char* charset;
        const char* shown;
    };
    const Text texts[] = {
        {"plain"sv, "", "plain"},
        {"\xC3\xA8 and \xE8"sv, "", "\xC3\x83\xC2\xA8 and \xC3\xA8"},      // not all UTF-8: all Windows-1252
        {"\xC3\xA8"sv, "us-ascii", "\xC3\xA8"},                            // a label senders put on anything
        {"\x81\x8D\x8F\x90\x9D"sv, "windows-1252", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\x80"sv, "iso-8859-1", "\xE2\x82\xAC"},                           // read as Windows-1252
        {"a\0b"sv, "", "a\xEF\xBF\xBD" "b"},                                // no NUL reaches a widget
        {"\xED\xA0\x80\xF4\x90\x80\x80"sv, "utf-8", "\xC3\xAD\xC2\xA0\xE2\x82\xAC\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"\xE8"sv, "../../etc/x", "\xC3\xA8"},                              // a name that is no name
        {"\x1B$B$3$s$K$A$O\x1B(B!"sv, "iso-2022-jp", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF!"},
        {"\x93\xFA\xFF"sv, "shift_jis", "\xE6\x97\xA5\xC3\xBF"},           // a byte the charset lacks
        {"a\xFA\xBC\xE8"sv, "utf+8", "a\xC3\xBA\xC2\xBC\xC3\xA8"},        // a converter that copies unchecked
        // One bad character costs only itself: the text after it stays
        // aligned to its units and in its shift state.
        {"a\0b\0\0\xD8z\0c\0d\0"sv, "utf-16le", "ab\xEF\xBF\xBD\xC3\x98zcd"},   // a lone surrogate
        {"\xFF\xFE" "a\0\0\xD8z\0"sv, "utf-16", "a\xEF\xBF\xBD\xC3\x98z"},     // byte order from the mark
        {"a\0\0\0\xFF\xFF\xFF\x7F" "b\0\0\0"sv, "utf-32le", "a\xC3\xBF\xC3\xBF\xC3\xBF\x7F" "b"},
        {"\x1B$B$3$s\xE8$K$A$O\x1B(B ok"sv, "iso-2022-jp",
         "\xE3\x81\x93\xE3\x82\x93\xC3\xA8\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF ok"},   // a stray 8-bit byte
    };
    for (const Text& t : texts) {
        EXPECT_EQ(displayText(t.bytes, t.charset).str(), t.shown) << escapeBytes(t.bytes).str() << " " << t.charset;
        if (!*t.charset || t.charset == "us-ascii"sv) continue;   // the guess decides on the first piece
        String streamed;
        DisplayTextSink sink(streamed, t.charset);
        for (char c : t.bytes) {
            size_t n = 0;
            sink.write(&c, 1, n);
        }
        sink.finish();
        EXPECT_EQ(streamed.str(), t.shown) << escapeBytes(t.bytes).str() << " " << t.charset << " byte by byte";
    }
}

TEST(DisplayText, HeaderWordsInTheirOwnCharsets) {
    const std::pair<const char*, const char*> headers[] = {
        {"=?ISO-8859-1?Q?Jos=E9?= <j@example.org>", "Jos\xC3\xA9 <j@example.org>"},
        {"=?utf-8?b?w6g=?= =?iso-8859-1?q?=E8?=", "\xC3\xA8\xC3\xA8"},      // blanks between words go
        {"a =?utf-8?q?b?= c", "a b c"},                                      // other blanks stay
        {"=?utf-8*it?q?caff=C3=A8?=", "caff\xC3\xA8"},                       // a language after the charset
        {"=?utf-8?x?bad?= =?broken", "=?utf-8?x?bad?= =?broken"},
        {"Caff\xE8 =?utf-8?q?=C3=A8?=", "Caff\xC3\xA8 \xC3\xA8"},           // raw 8-bit beside a word
    };
    for (const auto& [raw, shown] : headers) EXPECT_EQ(displayHeader(raw).str(), shown) << raw;
}

// A hostile header of unfinished encoded words (2 MB, as a long folded
// Subject can be) is read in one pass: searched once per word for the end it
// lacks, it took some twenty minutes.
TEST(DisplayText, AHeaderOfUnfinishedWordsIsReadInOnePass) {
    std::string raw;
    while (raw.size() < 2 * 1024 * 1024) raw += "=?a?q?a ";
    EXPECT_EQ(displayHeader(raw).str(), raw);
}

// A large body in a charset it is not written in (a binary file labelled
// EUC-JP: a bad byte every few bytes) costs as much as a clean one: each bad
// byte used to make room for the whole rest of the text again, and 16 MB took
// over half an hour.
TEST(DisplayText, ALargeTextFullOfBadBytesConvertsInOnePass) {
    std::string bytes(16 * 1024 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const String whole = displayText(bytes, "euc-jp");
    String streamed;
    {
        DisplayTextSink sink(streamed, "euc-jp");
        for (size_t at = 0; at < bytes.size(); at += 65536) {
            size_t n = 0;
            sink.write(bytes.data() + at, std::min<size_t>(65536, bytes.size() - at), n);
        }
        sink.finish();
    }
    EXPECT_TRUE(whole == streamed);
    EXPECT_EQ(whole.str().find('\0'), std::string::npos);
}

TEST(DisplayText, OutgoingTextGetsTheSmallestCharsetThatHoldsIt) {
    OutgoingText fits = outgoingText("Caff\xC3\xA8 \xE2\x82\xAC \xE2\x80\x9C");
    EXPECT_EQ(fits.charset, "windows-1252");
    EXPECT_EQ(fits.bytes, "Caff\xE8 \x80 \x93");
    OutgoingText wide = outgoingText("Caff\xC3\xA8 \xC5\x91 \xF0\x9F\x98\x80");
    EXPECT_EQ(wide.charset, "UTF-8");
    EXPECT_EQ(wide.bytes, "Caff\xC3\xA8 \xC5\x91 \xF0\x9F\x98\x80");
    String subject("Caff\xC3\xA8"), body("\xC5\x91");
    EXPECT_EQ(chooseOutgoingCharset({&subject, &body}), "UTF-8");
    EXPECT_EQ(subject, "Caff\xC3\xA8");   // left whole when one of them does not fit
    String fitsToo("\xE2\x82\xAC");
    EXPECT_EQ(chooseOutgoingCharset({&subject, &fitsToo}), "windows-1252");
    EXPECT_EQ(subject, "Caff\xE8");
    EXPECT_EQ(fitsToo, "\x80");
}

}  // namespace

TEST(DisplayText, TextAddedToAReceivedTextInItsOwnCharset) {
    struct Case {
        const char* utf8;
        const char* charset;
        bool fits;
        std::string bytes;
    } cases[] = {
        {"Da: \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\n", "KOI8-R", true, "Da: \xE9\xD7\xC1\xCE\r\n"},
        {"\xE5\x86\x99\xE7\x9C\x9F \xE2\x91\xA0", "shift_jis", true, "\x8E\xCA\x90^ \x87\x40"},   // CP932's circled one
        {"Caff\xC3\xA8", "shift_jis", false, ""},
        {"\xE2\x82\xAC 5", "iso-8859-1", true, "\x80 5"},   // read as Windows-1252, written so
        {"\xE2\x82\xAC 5", "iso-8859-15", true, "\xA4 5"},
        {"\xE6\x97\xA5 a", "iso-2022-jp", true, "\x1B$BF|\x1B(B a"},   // back to ASCII at the end
        {"Nota", "", true, "Nota"},
        {"Caff\xC3\xA8", "", false, ""},                    // no charset: readers guess, only ASCII is safe
        {"Caff\xC3\xA8", "us-ascii", false, ""},
        {"\xC5\x91", "utf-8", true, "\xC5\x91"},
        {"Nota", "utf-16", false, ""},                        // would not run on into the received bytes
        {"Nota", "x-sconosciuto", false, ""},
        {"Nota", "../../etc/passwd", false, ""},
        {"\xFF", "KOI8-R", false, ""},                          // no UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " in " + c.charset);
        String bytes;
        EXPECT_EQ(encodeText(c.utf8, c.charset, bytes), c.fits);
        EXPECT_EQ(bytes.str(), c.bytes);
        if (c.fits) { EXPECT_EQ(displayText(bytes.view(), c.charset), c.utf8); }
    }
}

TEST(DisplayText, CaseFoldsInEveryScript) {
    EXPECT_EQ(foldCase("CAFF\xC3\x88 Caff\xC3\xA8").str(), "caff\xC3\xA8 caff\xC3\xA8");
    EXPECT_EQ(foldCase("\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91").str(), "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1");
    EXPECT_EQ(foldCase("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2").str(), "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(foldCase("\xC5\x90 \xE6\x97\xA5 \xF0\x9F\x98\x80").str(), "\xC5\x91 \xE6\x97\xA5 \xF0\x9F\x98\x80");
    EXPECT_EQ(compareDisplayText("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);
    EXPECT_LT(compareDisplayText("abc", "ABD"), 0);
}
