// Base64 and quoted-printable: vectors, soft breaks, damaged input, and the
// decoders fed in pieces.

#include <gtest/gtest.h>

#include <random>
#include "mail/Base64.h"
#include "mail/QuotedPrintable.h"
#include "base/StringStream.h"

namespace {

// Pins the two mail encodings with fixed vectors, then checks with seeded data that encoding and
// decoding undo each other. The decoders that take a line in pieces are held against the functions
// that take it whole, so the vectors for whole lines carry the piece tests too. Each piecewise run
// keeps one order: a decoder over a StringStream that fills a String, feed for each piece,
// endLine, and only then the comparison.
struct Base64Case {
    const char* line;
    // A std::string rather than a C string, because expected bytes may be zero, as for AAAA, and a
    // C string would end there.
    std::string bytes;
};

TEST(Base64, DecodesLinesByThemselves) {
    // Each character carries 6 bits and a byte needs 8. In QUJDRA the last two give 010001 000000:
    // the first 8 bits are 'D' and the other 4 are dropped. In QUJDR the lone R has 6 bits, too
    // few for a byte.
    const Base64Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJD ", "ABC"},            // a trailing space adds nothing
        {"QUJD\r", "ABC"},           // nor a stray CR
        {"Q U\tJ D", "ABC"},         // characters outside the alphabet are skipped
        {"QUJDRA", "ABCD"},          // a final group of two characters
        {"QUJDREU", "ABCDE"},        // of three
        {"QUJDR", "ABC"},            // a single leftover character gives nothing
        {"", ""},
        {"!!!!", ""},
        {"AAAA", std::string(3, '\0')},
        {"/+/+", "\xff\xef\xfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.line).str(), c.bytes) << c.line;
}

TEST(Base64, EncodesGroupsWithPadding) {
    EXPECT_EQ(encodeBase64("A", 1), "QQ==");
    EXPECT_EQ(encodeBase64("AB", 2), "QUI=");
    EXPECT_EQ(encodeBase64("ABC", 3), "QUJD");
    EXPECT_EQ(encodeBase64("", 0), "");
    EXPECT_EQ(encodeBase64("\xff\xef\xfe", 3), "/+/+");
}

// 57 bytes are 19 groups of 3, and each group becomes 4 characters, so the line has 76 and no
// padding.
TEST(Base64, FullLineOf76CharactersGives57Bytes) {
    std::string bytes;
    // The product runs up to 392 and is cut to a byte, so the data starts with a zero and also
    // holds values above 127, such as 19 * 7 = 133.
    for (int i = 0; i < 57; ++i) bytes += static_cast<char>(i * 7);
    String line = encodeBase64(bytes.data(), bytes.size());
    ASSERT_EQ(line.length(), 76);
    EXPECT_EQ(decodeBase64(line.view()).str(), bytes);
}

TEST(Base64, LongLinesHaveNoLimit) {
    std::mt19937 random(7);
    // The size is one more than a multiple of 3, so the long line also ends in a padded group.
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    String line = encodeBase64(bytes.data(), bytes.size());
    EXPECT_EQ(decodeBase64(line.view()).str(), bytes);
}

TEST(Base64, DecoderGivesTheSameBytesWhateverThePieces) {
    std::mt19937 random(3);
    std::string bytes(5000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Damage included: spaces, a stray CR, a '=' in the middle.
    String line = encodeBase64(bytes.data(), bytes.size());
    line.str().insert(100, " \r");
    // The index counts the two characters just inserted, so the '=' falls before original
    // character 1998, two characters into a group of 4.
    line.str().insert(2000, "=");
    // The damaged line no longer has to give the original bytes, so the reference is what the
    // whole-line decoder makes of it.
    String whole = decodeBase64(line.view());
    // Sizes 1, 2, 3, 5 and 7 cut groups of 4 at varying places; 64 and 1000 are multiples of 4.
    for (int piece : {1, 2, 3, 5, 7, 64, 1000}) {
        String out;
        StringStream sink(out);
        Base64Decoder decoder(sink);
        for (size_t at = 0; at < line.size(); at += static_cast<size_t>(piece))
            decoder.feed(line.view().substr(at, static_cast<size_t>(piece)));
        decoder.endLine();
        EXPECT_EQ(out, whole) << "pieces of " << piece;
        EXPECT_EQ(decoder.written(), whole.size());
    }
}

TEST(QuotedPrintable, HexDigits) {
    EXPECT_EQ(hexValue('0'), 0);
    EXPECT_EQ(hexValue('9'), 9);
    EXPECT_EQ(hexValue('A'), 10);
    EXPECT_EQ(hexValue('f'), 15);
    // Zero is the answer both for the digit 0 and for a character that is no hex digit, so the
    // value alone cannot tell them apart. The decoding cases =00 and =ZZ, which both stay as text,
    // agree with this.
    EXPECT_EQ(hexValue('g'), 0);
    EXPECT_EQ(hexValue('='), 0);
    EXPECT_EQ(hexDigit(0), '0');
    EXPECT_EQ(hexDigit(11), 'B');
}

TEST(QuotedPrintable, EncodesOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"a=b", "a=3Db"},
        {"a\tb", "a=09b"},
        {"caff\xe8", "caff=E8"},
        {"end  ", "end  "},          // trailing spaces stay spaces
        {"~\x7f", "~=7F"},
        {"", ""},
        {std::string("a\0b", 3), "a=00b"},
    };
    for (const auto& [line, encoded] : cases) EXPECT_EQ(encodeQuotedPrintable(line).str(), encoded);
}

// A cut line ends in its own '=', which leaves 75 of the 76 columns for text. After 73 letters the
// escape would fill columns 74 to 76 with no room for that '='; after 72 it ends at column 75 and
// the '=' takes the last one.
TEST(QuotedPrintable, SplitsLongLinesWithoutCuttingEscapes) {
    // 76 characters: unchanged.
    std::string line76(76, 'x');
    auto lines = splitQuotedPrintable(line76);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], line76);

    // 77 characters, the only '=' at 73: cut before it.
    std::string line = std::string(73, 'a') + "=E8b";
    ASSERT_EQ(line.size(), 77u);
    lines = splitQuotedPrintable(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(73, 'a') + "=");
    EXPECT_EQ(lines[1], "=E8b");

    // '=' at 74: cut before it too; at 72 the escape fits in 75.
    lines = splitQuotedPrintable(std::string(74, 'a') + "=E8bb");
    EXPECT_EQ(lines[0], std::string(74, 'a') + "=");
    lines = splitQuotedPrintable(std::string(72, 'a') + "=E8bbbb");
    EXPECT_EQ(lines[0], std::string(72, 'a') + "=E8=");

    // Every output line fits in 76, and decoding the pieces gives the input back.
    std::string text;
    // Every third byte is 0xE0 or above and needs an escape: 334 escapes and 666 letters make 1668
    // encoded characters, so cuts meet escapes at many offsets.
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i % 3 ? 'a' + i % 26 : 0xE0 + i % 16);
    String encoded = encodeQuotedPrintable(text);
    String decoded;
    auto pieces = splitQuotedPrintable(encoded.view());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].length(), 76);
        bool soft = false;
        decoded += decodeQuotedPrintableLine(pieces[i].view(), soft).view();
        // Every piece but the last must report a soft break, which is why the pieces are joined
        // with nothing between them.
        EXPECT_EQ(soft, i + 1 < pieces.size());
    }
    EXPECT_EQ(decoded.str(), text);
}

struct QpDecodeCase {
    const char* line;
    std::string text;
    // True when the line ends in a soft break, so the next one continues it.
    bool soft;
};

TEST(QuotedPrintable, DecodesOneLine) {
    // In a=0=41 the pair "0=" has value 0, so the first '=' stays as text and the scan resumes at
    // '0'; =41 then gives 'A'. Literals such as "a\xe8" "b" are split because 'b' would otherwise
    // be read as part of the hex escape.
    const QpDecodeCase cases[] = {
        {"abc=", "abc", true},
        {"a=e8b", "a\xe8" "b", false},
        {"a=E8b", "a\xe8" "b", false},
        {"a=00b", "a=00b", false},     // value 0 stays as it stands
        {"a=ZZb", "a=ZZb", false},
        {"ab=4", "ab=4", false},       // one character after '=' is kept
        {"ab==", "ab==", false},       // the scan stops at the first '='
        {"=3D=3D", "==", false},
        {"a=0=41", "a=0A", false},     // after a 0 pair the scan goes on at the next character
        {"=", "", true},
        {"", "", false},
        {"x =20", "x  ", false},
        {"=41=", "A", true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a decoder that leaves the flag unset
        // fails.
        bool soft = !c.soft;
        EXPECT_EQ(decodeQuotedPrintableLine(c.line, soft).str(), c.text) << c.line;
        EXPECT_EQ(soft, c.soft) << c.line;
    }
}

TEST(QuotedPrintable, DecoderGivesTheSameTextWhateverThePieces) {
    std::mt19937 random(11);
    const char alphabet[] = "=ABCDEFabcdef0123456789 xyz\t=";
    for (int round = 0; round < 300; ++round) {
        std::string line;
        size_t length = random() % 40;
        // The subtraction keeps the terminating zero out of the draw. '=' is in the alphabet
        // twice, which makes escapes and soft breaks more frequent.
        for (size_t i = 0; i < length; ++i) line += alphabet[random() % (sizeof alphabet - 1)];
        bool wholeSoft = false;
        String whole = decodeQuotedPrintableLine(line, wholeSoft);
        String out;
        StringStream sink(out);
        QuotedPrintableDecoder decoder(sink);
        for (size_t at = 0; at < line.size();) {
            // Pieces of 1 to 4 characters can cut a three-character escape at either inner
            // position.
            size_t piece = 1 + random() % 4;
            decoder.feed(std::string_view(line).substr(at, piece));
            at += piece;
        }
        bool soft = false;
        // Whether a last '=' is a soft break is known only when nothing follows it, so the flag
        // comes from endLine and not from feed.
        decoder.endLine(soft);
        EXPECT_EQ(out, whole) << line;
        EXPECT_EQ(soft, wholeSoft) << line;
    }
}

TEST(QuotedPrintable, LongLinesHaveNoLimit) {
    std::string line(1 << 20, 'q');
    line += "=E8=";
    bool soft = false;
    String text = decodeQuotedPrintableLine(line, soft);
    EXPECT_TRUE(soft);
    EXPECT_EQ(text.size(), (1u << 20) + 1);
}

}  // namespace
