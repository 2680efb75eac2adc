/*
 * Encodes record values, integers low byte first; one refused text leaves ok_ false for good.
 */
#include "config/RecordBuffer.h"

void RecordBuffer::putInt(int32_t value) {
    auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) putByte(static_cast<uint8_t>(u >> shift));
}

void RecordBuffer::putString(std::string_view text) {
    // Without a zero byte find gives npos, which keeps the whole text.
    text = text.substr(0, text.find('\0'));
    if (text.size() > kMaxString) {
        ok_ = false;
        return;
    }
    putInt(static_cast<int32_t>(text.size()));
    bytes_.append(text);
}
