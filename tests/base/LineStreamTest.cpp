#include "base/LineStream.h"

#include <gtest/gtest.h>
#include <random>

namespace {
// A stream that hands out its bytes in small chunks of random size, as a
// network connection does; the default line reader must not care.
class ChunkyStream : public LineStream {
public:
    ChunkyStream(std::string data, unsigned seed) : data_(std::move(data)), rng_(seed) {}
    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override {
        size_t chunk = 1 + rng_() % 7;
        count = std::min({maximum, chunk, data_.size() - pos_});
        memcpy(buffer, data_.data() + pos_, count);
        if (!peek) pos_ += count;
        return true;
    }
    bool write(const void* data, size_t length, size_t& count) override {
        written.append(static_cast<const char*>(data), length);
        count = length;
        return true;
    }
    bool atEnd() override { return pos_ == data_.size(); }
    std::string written;
private:
    std::string data_;
    size_t pos_ = 0;
    std::mt19937 rng_;
};
}  // namespace

TEST(LineStream, DefaultReadLineInRandomChunks) {
    std::string longLine(10000, 'q');
    std::string input = "ab\r\n\r\nc\rd\ne\r\n" + longLine + "\r\nlast\r";
    for (unsigned seed = 0; seed < 50; ++seed) {
        ChunkyStream s(input, seed);
        std::vector<std::pair<std::string, bool>> got;
        String line;
        for (;;) {
            bool ok = s.readLine(line);
            if (!ok && line.isEmpty()) break;
            got.emplace_back(line.str(), ok);
            if (!ok) break;
        }
        std::vector<std::pair<std::string, bool>> expected = {
            {"ab", true}, {"", true}, {"c\rd\ne", true}, {longLine, true}, {"last\r", false}};
        ASSERT_TRUE(got == expected) << "seed " << seed << ": " << got.size() << " lines";
    }
}

TEST(LineStream, DefaultWriteLineCountsBothParts) {
    ChunkyStream s("", 1);
    size_t count = 0;
    ASSERT_TRUE(s.writeLine("hello", count));
    ASSERT_TRUE(s.writeLine("", count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(s.written, "hello\r\n\r\n");
}
