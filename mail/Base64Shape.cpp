#include "mail/Base64Shape.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The longest line taken: the encoder's block (mail/Base64.cpp) holds whole lines.
constexpr size_t kLongestLine = 5472;

constexpr bool inAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
}

#ifdef __SSE2__
// Bytes of `v` in lo..lo+count-1 (all ones where they are).
inline __m128i inRange(__m128i v, char lo, char count) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(count - 1))), d);
}
#endif

// All of `text` in the alphabet. Sixteen characters at a time where the
// machine can: an attachment's every line passes here while it opens.
bool allAlphabet(std::string_view text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
#ifdef __SSE2__
    auto sixteen = [](const unsigned char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ok = _mm_or_si128(
            _mm_or_si128(inRange(v, 'A', 26), inRange(v, 'a', 26)),
            _mm_or_si128(inRange(v, '0', 10),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/')))));
        return _mm_movemask_epi8(ok) == 0xFFFF;
    };
    if (end - p >= 16) {
        for (; end - p >= 16; p += 16)
            if (!sixteen(p)) return false;
        return p == end || sixteen(end - 16);   // the rest within the last sixteen
    }
#endif
    for (; p < end; ++p)
        if (!inAlphabet(*p)) return false;
    return true;
}

}  // namespace

bool Base64Shape::line(std::string_view text, bool ended) {
    if (!good_) return false;
    if (!lastEnded_ || empty_) return fail();   // only the last line may be unended or empty
    if (text.empty()) {
        if (length_ == 0) return fail();
        empty_ = true;
        return true;
    }
    if (closed_ || text.size() % 4 != 0) return fail();
    if (length_ == 0 ? text.size() > kLongestLine : text.size() > length_) return fail();
    // The padding, and the bits it leaves unused, which the encoder gives as zero.
    size_t pads = 0;
    const size_t n = text.size();
    if (text[n - 1] == '=') {
        pads = text[n - 2] == '=' ? 2 : 1;
        const unsigned char last = static_cast<unsigned char>(text[n - 1 - pads]);
        if (!inAlphabet(last) || (value(last) & (pads == 2 ? 15 : 3)) != 0) return fail();
    }
    if (!allAlphabet(text.substr(0, n - pads))) return fail();
    if (length_ == 0) length_ = n;
    bytes_ += n / 4 * 3 - pads;
    closed_ = pads != 0 || n < length_;
    lastEnded_ = ended;
    return true;
}

bool Base64Shape::end(bool lineBreak) {
    if (!good_ || length_ == 0) return fail();
    if (lineBreak && empty_) return fail();   // a CR LF after the empty line: two of them
    lastBreak_ = lineBreak;
    return true;
}
