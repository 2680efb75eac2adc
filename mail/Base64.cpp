/*
 * Converts bytes to Base64 text and back, in memory or from stream to stream. Encoding goes
 * through appendBase64, which writeBase64Lines calls once per output line. Decoding is
 * incremental: feed turns characters into bytes for the sink and keeps an unfinished group of up
 * to three characters in carry_ between calls. Such a rest comes out only through endLine, so a
 * caller must finish with it or lose the tail of unpadded text.
 */
#include "mail/Base64.h"

#include <algorithm>
#include "base/StringStream.h"

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet characters, 64 for '=', 255 for everything else.
struct DecodeTable {
    unsigned char value[256];
    constexpr DecodeTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = 255;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
        // 64 lies just past the six-bit values: masked with 63 it gives 0, and a single comparison
        // with 64 rejects both padding and foreign characters.
        value[static_cast<unsigned char>('=')] = 64;
    }
};
constexpr DecodeTable table;

// Bytes of one group of `have` (2..4) characters; a '=' in the third or
// fourth place suppresses the byte it would complete.
size_t groupBytes(const unsigned char* g, int have, unsigned char* out) {
    // The first two characters always yield one byte, so `have` must be at least 2.
    unsigned a = g[0] & 63, b = g[1] & 63;
    // A '=' where a value is needed (a damaged line) counts as 0.
    unsigned c = have >= 3 ? (g[2] & 63) : 0;
    size_t n = 0;
    out[n++] = static_cast<unsigned char>((a << 2) | (b >> 4));
    if (have >= 3 && g[2] != 64) out[n++] = static_cast<unsigned char>((b << 4) | (c >> 2));
    if (have >= 4 && g[3] != 64) out[n++] = static_cast<unsigned char>((c << 6) | g[3]);
    return n;
}

}  // namespace

void appendBase64(String& out, const void* bytes, size_t count) {
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    size_t old = out.size();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The write pointer is
    // taken only afterwards, since growing may move the text.
    out.resize(old + (count + 2) / 3 * 4);
    char* o = out.data() + old;
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes
    // "TQ==", "Ma" becomes "TWE=".
    if (count - i == 1) {
        *o++ = alphabet[in[i] >> 2];
        *o++ = alphabet[(in[i] << 4) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (count - i == 2) {
        *o++ = alphabet[in[i] >> 2];
        *o++ = alphabet[((in[i] << 4) & 63) | (in[i + 1] >> 4)];
        *o++ = alphabet[(in[i + 1] << 2) & 63];
        *o++ = '=';
    }
}

String encodeBase64(const void* bytes, size_t count) {
    String out;
    appendBase64(out, bytes, count);
    return out;
}

bool writeBase64Lines(LineStream& source, LineStream& sink, size_t lineLength, uint64_t limit, bool lastLineBreak) {
    // Whole groups only, so that no padding falls inside the text: a lineLength of 76 or 78 gives
    // 57 bytes, thus 76 characters. Below 4 there is no group, and the call fails.
    const size_t lineBytes = lineLength / 4 * 3;
    if (lineBytes == 0) return false;
    // Blocks of whole lines, so that reads and writes stay few.
    unsigned char buffer[57 * 72];
    const size_t block = sizeof buffer / lineBytes * lineBytes;
    if (block == 0) return false;
    String out;
    out.reserve(block / 3 * 4 + block / lineBytes * 2 + 2);
    bool first = true;
    for (;;) {
        size_t have = 0;
        bool failed = false;   // what was read still goes out, then the failure
        // Reads may come up short, so the block is filled up first; only the last block can then
        // end in a partial line.
        while (have < block && have < limit) {
            size_t got = 0;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(block - have, limit - have));
            if (!source.read(buffer + have, want, got, false)) {
                failed = true;
                break;
            }
            if (got == 0) break;
            have += got;
        }
        limit -= have;
        out.clear();
        for (size_t at = 0; at < have; at += lineBytes) {
            // The break goes before each line but the first, across blocks too, which leaves the
            // final one to lastLineBreak. Empty input writes nothing at all.
            if (!first) out += "\r\n";
            first = false;
            appendBase64(out, buffer + at, std::min(lineBytes, have - at));
        }
        if (!out.isEmpty() && !sink.writeAll(out.view())) return false;
        if (failed) return false;
        if (have < block || limit == 0) break;
    }
    return first || !lastLineBreak || sink.writeAll("\r\n");
}

bool Base64Decoder::put(const unsigned char* bytes, size_t n) {
    if (n == 0) return true;
    size_t done = 0;
    // A short write counts as a failure, and written_ then stays as it was.
    if (!sink_.write(bytes, n, done) || done != n) return false;
    written_ += n;
    return true;
}

bool Base64Decoder::feed(const char* text, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    unsigned char out[3 * 256];
    size_t n = 0;
    while (p < end) {
        // Fast path: four alphabet characters in a row.
        if (carry_.have == 0) {
            while (end - p >= 4 && n + 3 <= sizeof out) {
                unsigned a = table.value[p[0]], b = table.value[p[1]], c = table.value[p[2]], d = table.value[p[3]];
                // The OR stays below 64 only if all four values do; otherwise the slow path takes
                // over, one character at a time, until a group is complete.
                if ((a | b | c | d) >= 64) break;
                unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
                out[n++] = static_cast<unsigned char>(v >> 16);
                out[n++] = static_cast<unsigned char>(v >> 8);
                out[n++] = static_cast<unsigned char>(v);
                p += 4;
            }
            if (n + 3 > sizeof out) {
                if (!put(out, n)) return false;
                n = 0;
                continue;
            }
            if (p == end) break;
        }
        unsigned char v = table.value[*p++];
        // Line breaks and other foreign characters are skipped without disturbing the group.
        if (v == 255) continue;
        if (v == 64) sawPadding_ = true;
        carry_.group[carry_.have++] = v;
        if (carry_.have == 4) {
            n += groupBytes(carry_.group, 4, out + n);
            carry_.have = 0;
            // Keeps room for the three bytes a next group may add.
            if (n + 3 > sizeof out) {
                if (!put(out, n)) return false;
                n = 0;
            }
        }
    }
    return put(out, n);
}

bool Base64Decoder::endLine() {
    int have = carry_.have;
    carry_.have = 0;
    sawPadding_ = false;
    // A single character holds only six bits, less than a byte, and is dropped; "QUI" without
    // padding still gives "AB".
    if (have < 2) return true;
    unsigned char out[3];
    return put(out, groupBytes(carry_.group, have, out));
}

bool Base64Decoder::endBodyLine() {
    // Without padding a group may continue on the next body line, so the carry is kept.
    if (sawPadding_) return endLine();
    return true;
}

String decodeBase64(std::string_view line) {
    String bytes;
    StringStream sink(bytes);
    Base64Decoder decoder(sink);
    decoder.feed(line);
    decoder.endLine();
    return bytes;
}
