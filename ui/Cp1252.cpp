/*
 * Converts text between Windows-1252 bytes and Qt's UTF-16. The table covers 0x80 to 0x9F; other
 * bytes equal their code points.
 */
#include "ui/Cp1252.h"

namespace {
// 0x80..0x9F; the undefined positions keep their own number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

int unicodeToCp1252(char32_t codePoint) {
    // Code points 0x80 to 0x9F take the table search as well: U+0081 is found at index 1 and gives
    // 0x81, while U+0080 is not in the table and gives -1. The euro sign, U+20AC, is at index 0
    // and gives 0x80.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint) return 0x80 + i;
    return -1;
}

QString toQt(std::string_view text) {
    QString result;
    // Each byte becomes exactly one UTF-16 unit, so the size is known beforehand.
    result.resize(static_cast<qsizetype>(text.size()));
    QChar* out = result.data();
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = QChar(static_cast<char16_t>(cp1252ToUnicode(static_cast<unsigned char>(text[i]))));
    return result;
}

String fromQt(const QString& text) {
    String result;
    result.reserve(static_cast<size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        // A surrogate without its partner falls through to the lookup below and also becomes one
        // "?".
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;   // one character outside the basic plane: one "?"
            result.append('?');
            continue;
        }
        int byte = unicodeToCp1252(c);
        result.append(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return result;
}
