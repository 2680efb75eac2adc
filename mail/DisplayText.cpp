#include "mail/DisplayText.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>
#include "base/StringStream.h"
#include "mail/Base64.h"
#include "mail/QuotedPrintable.h"

namespace {

// ---- Windows-1252 -----------------------------------------------------------

// The characters of bytes 0x80-0x9F; the five bytes Windows leaves empty keep
// the control character of the same number, so that they are not lost.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendCodePoint(std::string& out, uint32_t c) {
    if (c == 0) c = 0xFFFD;   // a widget's text ends at a NUL
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

uint32_t windows1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b; }

// UTF-8 of every byte, built once: the hot loop is one table copy per byte.
struct Windows1252Table {
    char bytes[256][3];
    unsigned char length[256];
    Windows1252Table() {
        for (int b = 0; b < 256; ++b) {
            std::string s;
            appendCodePoint(s, windows1252(static_cast<unsigned char>(b)));
            length[b] = static_cast<unsigned char>(s.size());
            std::memcpy(bytes[b], s.data(), s.size());
        }
    }
};
const Windows1252Table& table1252() {
    static const Windows1252Table table;
    return table;
}

void append1252(std::string& out, const unsigned char* p, size_t n) {
    const Windows1252Table& t = table1252();
    size_t start = out.size();
    out.resize(start + n * 3);
    char* o = out.data() + start;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = p[i];
        if (b < 0x80 && b != 0) {
            *o++ = static_cast<char>(b);
        } else {
            std::memcpy(o, t.bytes[b], 3);
            o += t.length[b];
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

// ---- UTF-8 ------------------------------------------------------------------

// Length of the valid UTF-8 character at p (1-4), 0 when the bytes are no
// character, -1 when they could still become one but the text ends first.
int utf8Length(const unsigned char* p, size_t n) {
    unsigned char b = p[0];
    if (b < 0x80) return 1;
    int need;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need = 1;
    else if (b == 0xE0) need = 2, low = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) need = 2;
    else if (b == 0xED) need = 2, high = 0x9F;   // no surrogates
    else if (b >= 0xEE && b <= 0xEF) need = 2;
    else if (b == 0xF0) need = 3, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) need = 3;
    else if (b == 0xF4) need = 3, high = 0x8F;   // nothing beyond U+10FFFF
    else return 0;
    for (int i = 1; i <= need; ++i) {
        if (static_cast<size_t>(i) >= n) return -1;
        unsigned char c = p[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
    }
    return need + 1;
}

bool isValidUtf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        int len = utf8Length(p + i, n - i);
        if (len <= 0) return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

// Copies valid UTF-8 and takes every other byte as Windows-1252. Returns how
// many bytes at the end were kept back as a possibly unfinished character.
size_t appendUtf8(std::string& out, const unsigned char* p, size_t n, bool final) {
    size_t i = 0;
    while (i < n) {
        size_t run = i;
        while (run < n && p[run] < 0x80 && p[run] != 0) ++run;
        out.append(reinterpret_cast<const char*>(p + i), run - i);
        i = run;
        if (i == n) break;
        int len = p[i] == 0 ? 0 : utf8Length(p + i, n - i);
        if (len < 0 && !final) return n - i;
        if (len <= 0) {
            append1252(out, p + i, 1);
            ++i;
        } else {
            out.append(reinterpret_cast<const char*>(p + i), static_cast<size_t>(len));
            i += static_cast<size_t>(len);
        }
    }
    return 0;
}

// ---- Charset names ----------------------------------------------------------

enum class Kind { Guess, Utf8, Windows1252, Converter };

String lowerName(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t' || name.front() == '"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '"')) name.remove_suffix(1);
    String s(name);
    for (char& c : s.str())
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A charset name comes from the message: only a plain name goes to the
// converter (no '/', which would ask it for options, and nothing long).
bool isPlainName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':' || c == '+'))
            return false;
    return true;
}

Kind kindOf(const String& name) {
    static const char* const guess[] = {"", "us-ascii", "ascii", "ansi_x3.4-1968", "us_ascii", "unknown-8bit", "x-unknown",
                                        "default", "unknown"};
    static const char* const utf8[] = {"utf-8", "utf8", "x-utf-8", "unicode-1-1-utf-8"};
    static const char* const w1252[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
                                        "latin1", "latin-1", "l1", "iso-ir-100", "ibm819", "cp819", "8859-1", "iso88591"};
    for (const char* n : guess)
        if (name == n) return Kind::Guess;
    for (const char* n : utf8)
        if (name == n) return Kind::Utf8;
    for (const char* n : w1252)
        if (name == n) return Kind::Windows1252;
    return Kind::Converter;
}

// Names the converter knows under a wider charset that mail so labelled uses.
String converterName(const String& name) {
    if (name == "gb2312" || name == "gbk" || name == "x-gbk" || name == "euc-cn") return "GB18030";
    if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis" || name == "ms_kanji") return "CP932";
    if (name == "ks_c_5601-1987" || name == "euc-kr" || name == "ks_c_5601") return "CP949";
    if (name == "iso-8859-8-i") return "ISO-8859-8";
    if (name == "tis-620") return "CP874";
    return name;
}

}  // namespace

// ---- Decoders ---------------------------------------------------------------

class DisplayTextSink::Decoder {
public:
    virtual ~Decoder() = default;
    // Appends the UTF-8 of `n` bytes; an unfinished character at the end is
    // kept for the next call unless `final`.
    virtual void decode(const unsigned char* p, size_t n, std::string& out, bool final) = 0;
};

namespace {

class Windows1252Decoder : public DisplayTextSink::Decoder {
public:
    void decode(const unsigned char* p, size_t n, std::string& out, bool) override { append1252(out, p, n); }
};

// Holds back the bytes of a character cut between two writes.
class PendingBytes {
public:
    // The bytes to look at: the kept ones followed by the new ones.
    std::string_view join(const unsigned char* p, size_t n) {
        if (pending_.empty()) return {reinterpret_cast<const char*>(p), n};
        pending_.append(reinterpret_cast<const char*>(p), n);
        joined_.swap(pending_);
        pending_.clear();
        return joined_;
    }
    void keep(std::string_view tail) { pending_.assign(tail.data(), tail.size()); }

private:
    std::string pending_, joined_;
};

class Utf8Decoder : public DisplayTextSink::Decoder {
public:
    void decode(const unsigned char* p, size_t n, std::string& out, bool final) override {
        std::string_view text = pending_.join(p, n);
        auto bytes = reinterpret_cast<const unsigned char*>(text.data());
        size_t kept = appendUtf8(out, bytes, text.size(), final);
        pending_.keep(text.substr(text.size() - kept));
    }

private:
    PendingBytes pending_;
};

// No charset declared: ASCII passes until the first other byte; from there the
// bytes seen together decide once, UTF-8 when they are valid UTF-8.
class GuessDecoder : public DisplayTextSink::Decoder {
public:
    void decode(const unsigned char* p, size_t n, std::string& out, bool final) override {
        if (chosen_) {
            chosen_->decode(p, n, out, final);
            return;
        }
        size_t ascii = 0;
        while (ascii < n && p[ascii] < 0x80) ++ascii;
        if (ascii == n) {
            append1252(out, p, n);   // ASCII reads the same either way (NUL included)
            return;
        }
        append1252(out, p, ascii);
        const unsigned char* rest = p + ascii;
        size_t restSize = n - ascii;
        // An unfinished character at the end does not count against UTF-8
        // while more may follow.
        size_t whole = restSize;
        for (size_t back = 1; !final && back <= 3 && back <= restSize; ++back) {
            if (utf8Length(rest + restSize - back, back) < 0) {
                whole = restSize - back;
                break;
            }
        }
        if (isValidUtf8(rest, whole)) chosen_ = std::make_unique<Utf8Decoder>();
        else chosen_ = std::make_unique<Windows1252Decoder>();
        chosen_->decode(rest, restSize, out, final);
    }

private:
    std::unique_ptr<DisplayTextSink::Decoder> chosen_;
};

// Any other charset, through the C library's converter. A byte it cannot
// read is shown as Windows-1252 and the conversion goes on after it.
class ConverterDecoder : public DisplayTextSink::Decoder {
public:
    ConverterDecoder(iconv_t cd, String name) : cd_(cd), name_(std::move(name)) {}
    ~ConverterDecoder() override { iconv_close(cd_); }

    void decode(const unsigned char* p, size_t n, std::string& out, bool final) override {
        std::string_view text = pending_.join(p, n);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        out.reserve(out.size() + inLeft + inLeft / 2 + 16);
        while (inLeft > 0) {
            // Through a buffer of fixed size: the text grows only by what was
            // written, so that a text full of bad bytes costs no more than a
            // clean one.
            char* o = buffer_;
            size_t outLeft = sizeof buffer_;
            size_t rc = iconv(cd_, &in, &inLeft, &o, &outLeft);
            int error = rc == static_cast<size_t>(-1) ? errno : 0;
            appendWritten(out, static_cast<size_t>(o - buffer_));
            if (error == 0) break;
            if (error == E2BIG) continue;
            if (error == EINVAL && !final && inLeft <= kMaxPending) {
                pending_.keep({in, inLeft});
                return;
            }
            // EILSEQ, or an unfinished character at the very end: the unit
            // is skipped and the conversion goes on in the state it had, so
            // that the text after one bad character reads as it would have
            // (a UTF-16 text stays aligned, an ISO-2022-JP run stays in its
            // character set).
            size_t skip = std::min(unitWidth(), inLeft);
            append1252(out, reinterpret_cast<const unsigned char*>(in), skip);
            in += skip;
            inLeft -= skip;
        }
        if (final) flushShiftState(out);
        pending_.keep({});
    }

private:
    static constexpr size_t kMaxPending = 16;

    // The converter writes whole characters, but not always valid ones: the
    // C library's converter between two spellings of UTF-8 ("utf+8" in a
    // hostile message) copies bytes unchecked. What it wrote is checked, and a
    // NUL or a byte that is no character is shown as elsewhere.
    void appendWritten(std::string& out, size_t n) {
        auto p = reinterpret_cast<const unsigned char*>(buffer_);
        if (std::memchr(p, 0, n) == nullptr && isValidUtf8(p, n)) out.append(buffer_, n);
        else appendUtf8(out, p, n, true);
    }

    // Bytes per code unit: 2 for UTF-16 and UCS-2, 4 for UTF-32 and UCS-4,
    // else 1. Learnt from the converter itself (the growth from writing "a"
    // to writing "aa", past any byte-order mark), at the first bad byte only.
    size_t unitWidth() {
        if (unitWidth_ != 0) return unitWidth_;
        unitWidth_ = 1;
        iconv_t to = iconv_open(name_.c_str(), "UTF-8");
        if (to == reinterpret_cast<iconv_t>(-1)) return unitWidth_;
        auto written = [to](const char* text) {
            char source[2], buffer[32];
            size_t inLeft = std::strlen(text), outLeft = sizeof buffer;
            std::memcpy(source, text, inLeft);
            char* in = source;
            char* o = buffer;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            if (iconv(to, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return size_t{0};
            return sizeof buffer - outLeft;
        };
        const size_t one = written("a"), two = written("aa");
        iconv_close(to);
        if (two > one && two - one <= 4) unitWidth_ = two - one;
        return unitWidth_;
    }

    void flushShiftState(std::string& out) {
        char* o = buffer_;
        size_t outLeft = sizeof buffer_;
        iconv(cd_, nullptr, nullptr, &o, &outLeft);
        appendWritten(out, static_cast<size_t>(o - buffer_));
    }

    iconv_t cd_;
    String name_;            // as given to the converter
    size_t unitWidth_ = 0;   // 0 until needed
    PendingBytes pending_;
    char buffer_[16 * 1024];
};

std::unique_ptr<DisplayTextSink::Decoder> makeDecoder(std::string_view charset) {
    String name = lowerName(charset);
    switch (kindOf(name)) {
    case Kind::Guess: return std::make_unique<GuessDecoder>();
    case Kind::Utf8: return std::make_unique<Utf8Decoder>();
    case Kind::Windows1252: return std::make_unique<Windows1252Decoder>();
    case Kind::Converter: break;
    }
    if (isPlainName(name.view())) {
        String converter = converterName(name);
        iconv_t cd = iconv_open("UTF-8", converter.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) return std::make_unique<ConverterDecoder>(cd, std::move(converter));
    }
    return std::make_unique<Windows1252Decoder>();   // unknown: no byte lost
}

}  // namespace

// ---- The sink ---------------------------------------------------------------

DisplayTextSink::DisplayTextSink(LineStream& sink, std::string_view charset)
    : sink_(sink), decoder_(makeDecoder(charset)) {}

DisplayTextSink::DisplayTextSink(String& text, std::string_view charset)
    : ownSink_(std::make_unique<StringStream>(text)), sink_(*ownSink_), decoder_(makeDecoder(charset)) {}

DisplayTextSink::~DisplayTextSink() = default;

bool DisplayTextSink::write(const void* data, size_t length, size_t& count) {
    count = length;
    out_.clear();
    decoder_->decode(static_cast<const unsigned char*>(data), length, out_, false);
    if (out_.empty()) return true;
    size_t written = 0;
    return sink_.write(out_.data(), out_.size(), written) && written == out_.size();
}

bool DisplayTextSink::finish() {
    out_.clear();
    decoder_->decode(nullptr, 0, out_, true);
    if (out_.empty()) return true;
    size_t written = 0;
    return sink_.write(out_.data(), out_.size(), written) && written == out_.size();
}

// ---- Whole texts ------------------------------------------------------------

String displayText(std::string_view bytes, std::string_view charset) {
    String out;
    {
        auto decoder = makeDecoder(charset);
        decoder->decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.str(), true);
    }
    return out;
}

namespace {

struct EncodedWord {
    size_t start = 0, end = 0;   // of the whole =?...?= in the line
    std::string_view charset;
    String bytes;
};

// The encoded word starting at or after `from`; false when there is none.
bool nextEncodedWord(std::string_view line, size_t from, EncodedWord& word) {
    for (;;) {
        size_t start = line.find("=?", from);
        if (start == std::string_view::npos) return false;
        size_t q1 = line.find('?', start + 2);
        if (q1 == std::string_view::npos) return false;
        char letter = q1 + 1 < line.size() ? line[q1 + 1] : 0;
        bool b = letter == 'B' || letter == 'b', q = letter == 'Q' || letter == 'q';
        std::string_view charset = line.substr(start + 2, q1 - start - 2);
        if ((!b && !q) || q1 + 2 >= line.size() || line[q1 + 2] != '?' || charset.find(' ') != std::string_view::npos) {
            from = start + 2;
            continue;
        }
        size_t q2 = q1 + 2;
        // Without a "?=" after this word's text no later word can end either:
        // stopping here keeps a header full of unfinished words from being
        // searched to its end once for each of them.
        size_t close = line.find("?=", q2 + 1);
        if (close == std::string_view::npos) return false;
        // "charset*language" (RFC 2231) names the charset before the '*'.
        size_t star = charset.find('*');
        if (star != std::string_view::npos) charset = charset.substr(0, star);
        std::string_view text = line.substr(q2 + 1, close - q2 - 1);
        word.start = start;
        word.end = close + 2;
        word.charset = charset;
        word.bytes.clear();
        StringStream sink(word.bytes);
        if (b) {
            Base64Decoder decoder(sink);
            decoder.feed(text);
            decoder.endLine();
        } else {
            String spaced(text);
            for (char& c : spaced.str())
                if (c == '_') c = ' ';
            QuotedPrintableDecoder decoder(sink);
            decoder.feed(spaced.view());
            bool soft = false;
            decoder.endLine(soft);
            if (soft) word.bytes.append('=');
        }
        return true;
    }
}

bool onlyBlanks(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

String displayHeader(std::string_view raw) {
    String out;
    size_t at = 0;
    EncodedWord word;
    String run;             // bytes of adjacent words in one charset
    std::string_view runCharset;
    bool inRun = false;
    auto flushRun = [&] {
        if (inRun) out += displayText(run.view(), runCharset).view();
        run.clear();
        inRun = false;
    };
    while (nextEncodedWord(raw, at, word)) {
        std::string_view between = raw.substr(at, word.start - at);
        bool adjacent = inRun && onlyBlanks(between);
        if (!adjacent) {
            flushRun();
            out += displayText(between).view();
        }
        if (inRun && !equalsIgnoreCase(word.charset, runCharset)) flushRun();
        if (!inRun) {
            runCharset = word.charset;
            inRun = true;
        }
        run.append(word.bytes.view());
        at = word.end;
    }
    flushRun();
    out += displayText(raw.substr(at)).view();
    return out;
}

namespace {

String displayField(const String& raw, const String& value) { return displayHeader(raw.isEmpty() ? value.view() : raw.view()); }

}  // namespace

String displaySubject(const MessageHeaders& h) { return displayField(h.rawSubject, h.subject); }
String displayFrom(const MessageHeaders& h) { return displayField(h.rawFrom, h.from); }
String displayTo(const MessageHeaders& h) { return displayField(h.rawTo, h.to); }
String displayCc(const MessageHeaders& h) { return displayField(h.rawCc, h.cc); }
String displayReplyTo(const MessageHeaders& h) { return displayField(h.rawReplyTo, h.replyTo); }

// ---- Case folding -----------------------------------------------------------

namespace {

uint32_t codePointAt(const unsigned char* p, int len) {
    switch (len) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

// The C library's Unicode case tables, through a locale object of our own:
// the program's locale (and other threads) are left alone.
locale_t unicodeLocale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

String foldCase(std::string_view utf8) {
    String out;
    out.reserve(utf8.size());
    locale_t locale = unicodeLocale();
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            char c = static_cast<char>(p[i]);
            out.append(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            ++i;
            continue;
        }
        int len = utf8Length(p + i, n - i);
        if (len <= 0) {   // not display text: the byte as it is
            out.append(static_cast<char>(p[i]));
            ++i;
            continue;
        }
        uint32_t c = codePointAt(p + i, len);
        uint32_t lower = locale ? static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
        if (lower == 0 || lower > 0x10FFFF || (lower >= 0xD800 && lower <= 0xDFFF)) lower = c;
        appendCodePoint(out.str(), lower);
        i += static_cast<size_t>(len);
    }
    return out;
}

int compareDisplayText(std::string_view a, std::string_view b) {
    return foldCase(a).str().compare(foldCase(b).str());
}

// ---- Outgoing ---------------------------------------------------------------

namespace {

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return 0x80 + i;
    return -1;
}

// The text as Windows-1252 bytes; false when a character has no place there
// (or the text is not UTF-8).
bool toWindows1252(std::string_view utf8, String& out) {
    out.clear();
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        int len = utf8Length(p + i, n - i);
        if (len <= 0) return false;
        uint32_t c = len == 1 ? p[i]
                     : len == 2 ? ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)
                     : len == 3 ? ((p[i] & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu)
                                : ((p[i] & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                                      (p[i + 3] & 0x3Fu);
        int b = windows1252Byte(c);
        if (b < 0) return false;
        out.append(static_cast<char>(b));
        i += static_cast<size_t>(len);
    }
    return true;
}

}  // namespace

OutgoingText outgoingText(std::string_view utf8) {
    OutgoingText result;
    if (toWindows1252(utf8, result.bytes)) {
        result.charset = "windows-1252";
    } else {
        result.bytes = String(utf8);
        result.charset = "UTF-8";
    }
    return result;
}

bool encodeText(std::string_view utf8, std::string_view charset, String& bytes) {
    bytes.clear();
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    if (!isValidUtf8(p, utf8.size())) return false;
    const String name = lowerName(charset);
    switch (kindOf(name)) {
    case Kind::Guess:
        for (unsigned char c : utf8)
            if (c >= 0x80) return false;
        bytes = String(utf8);
        return true;
    case Kind::Utf8: bytes = String(utf8); return true;
    case Kind::Windows1252: return toWindows1252(utf8, bytes);
    case Kind::Converter: break;
    }
    if (!isPlainName(name.view())) return false;
    iconv_t cd = iconv_open(converterName(name).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    auto convert = [cd](std::string_view text, std::string& out) {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        out.resize(text.size() * 4 + 16);
        char* o = out.data();
        size_t outLeft = out.size();
        bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<size_t>(-1);   // back to the initial shift state
        out.resize(static_cast<size_t>(o - out.data()));
        return ok && inLeft == 0;
    };
    // Only a charset that writes ASCII as ASCII lets the bytes run on into
    // the received ones.
    std::string probe;
    bool ok = convert("A\r\n", probe) && probe == "A\r\n";
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ok = ok && convert(utf8, bytes.str());
    iconv_close(cd);
    if (!ok) bytes.clear();
    return ok;
}

String chooseOutgoingCharset(const std::vector<String*>& utf8Texts) {
    std::vector<String> converted;
    converted.reserve(utf8Texts.size());
    for (String* text : utf8Texts) {
        converted.emplace_back();
        if (!toWindows1252(text->view(), converted.back())) return "UTF-8";
    }
    size_t i = 0;
    for (String* text : utf8Texts) *text = std::move(converted[i++]);
    return "windows-1252";
}
