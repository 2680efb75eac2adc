/*
 * Turns passwords into hex digits and back by multiplying each byte with one key byte, chosen by
 * its position in a group of four. Both directions get that byte from keyByteFor, so dividing by
 * it under the same key undoes the product.
 */
#include "config/PasswordScrambler.h"

namespace {

// The key byte that multiplies each byte of a group of four.
uint32_t keyByteFor(int indexInGroup, uint32_t key) {
    static constexpr int kKeyByteOf[4] = {3, 0, 1, 2};
    return (key >> (8 * kKeyByteOf[indexInGroup])) & 0xFF;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;   // any other character counts as 0
}

}  // namespace

String scramblePassword(const String& text, uint32_t key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    String out;
    if (text.isEmpty()) return out;
    size_t padded = (text.size() + 3) / 4 * 4;
    out.reserve(padded * 4);
    for (size_t i = 0; i < padded; ++i) {
        uint32_t byte = i < text.size() ? static_cast<unsigned char>(text.str()[i]) : 0;
        // At most 255 * 255 = 65025, so 16 bits hold it. Byte 0x41 times key byte 0x10 gives
        // 0x0410, written low byte first as "1004".
        uint32_t product = byte * keyByteFor(static_cast<int>(i % 4), key);
        for (uint32_t b : {product & 0xFF, (product >> 8) & 0xFF}) {
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
        }
    }
    return out;
}

String unscramblePassword(const String& digits, uint32_t key) {
    if (digits.isEmpty() || digits.size() % 16 != 0) return digits;
    const std::string& d = digits.str();
    String text;
    bool ended = false;
    for (size_t i = 0; i < d.size(); i += 4) {
        auto byteAt = [&](size_t at) { return static_cast<uint32_t>(hexValue(d[at]) * 16 + hexValue(d[at + 1])); };
        uint32_t product = byteAt(i) | (byteAt(i + 2) << 8);
        uint32_t keyByte = keyByteFor(static_cast<int>((i / 4) % 4), key);
        if (keyByte == 0 || product % keyByte != 0) return digits;
        uint32_t value = product / keyByte;
        if (value > 0xFF) return digits;
        // The first zero byte ends the text; later products are still checked, so a bad one there
        // also returns the digits unchanged.
        if (value == 0) ended = true;
        if (!ended) text += static_cast<char>(value);
    }
    if (text.isEmpty()) return digits;
    return text;
}
