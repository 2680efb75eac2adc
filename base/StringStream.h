#pragma once
// A LineStream over a String it does not own: reads from a position that
// starts at 0, writes append to the text.

#include "base/LineStream.h"
#include "base/String.h"

class StringStream : public LineStream {
public:
    explicit StringStream(String& text) : text_(text) {}

    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override { return position_ >= text_.size(); }
    bool readLine(String& line) override;
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override;

    size_t position() const { return position_; }
    void rewind() { position_ = 0; }
    String& text() { return text_; }

private:
    String& text_;
    size_t position_ = 0;
};
