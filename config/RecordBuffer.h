#pragma once
// The bytes of a record file (Kesto.cfg, Kesto.dir) built in memory, so that
// the file can be replaced in one atomic step. Same encodings as FileStream:
// int32 little-endian, one byte, and strings as an int32 length followed by
// the bytes.

#include <cstdint>
#include <string>
#include <string_view>

class RecordBuffer {
public:
    static constexpr size_t kMaxString = 65535;

    void putInt(int32_t value);
    void putByte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void putBool(bool value) { putByte(value ? 1 : 0); }
    // The text up to its first zero byte. A text longer than the readers
    // accept is not written and marks the buffer as failed, so that a save
    // never produces a file that cannot be loaded again.
    void putString(std::string_view text);

    bool ok() const { return ok_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    bool ok_ = true;
};
