// Fuzz target for what a chat peer sends: the reader fed whole and in pieces
// chosen by the input must agree, and whatever it delivers is CR LF lines
// of at most the line limit within the size cap.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "chat/ChatTextReader.h"
#include "chat/ChatWire.h"

namespace {
constexpr size_t kCap = 4096;   // small, so that the cap is reached often

std::string readAll(const uint8_t* data, size_t size, size_t step, ChatTextReader::State& state) {
    ChatTextReader reader(kCap);
    for (size_t at = 0; at < size && !reader.finished(); at += step)
        reader.feed(reinterpret_cast<const char*>(data) + at, std::min(step, size - at));
    reader.endOfData();
    state = reader.state();
    return reader.text().str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t step = 1 + data[0] % 17;
    ChatTextReader::State wholeState, pieceState;
    std::string whole = readAll(data + 1, size - 1, size, wholeState);
    std::string pieces = readAll(data + 1, size - 1, step, pieceState);
    if (whole != pieces || wholeState != pieceState) std::abort();
    if (whole.size() > kCap + 2 + std::char_traits<char>::length(chatwire::kTruncatedLine)) std::abort();
    size_t lineStart = 0;
    for (size_t i = 0; i <= whole.size(); ++i) {
        if (i == whole.size() || whole[i] == '\r') {
            if (i - lineStart > chatwire::kMaxLineLength) std::abort();
            if (i < whole.size() && (i + 1 >= whole.size() || whole[i + 1] != '\n')) std::abort();
            lineStart = i + 2;
            ++i;
        } else if (whole[i] == '\n') {
            std::abort();
        }
    }
    return 0;
}
