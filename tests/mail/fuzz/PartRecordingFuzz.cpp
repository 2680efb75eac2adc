// Arbitrary bytes as a message read with its parts kept as they stood: a
// kept part (its header section and body) is bytes of the input, one after
// the other, and its body read on its own decodes to what the parser gave.
// Fed one byte at a time it keeps the same.

#include <cstdint>
#include <cstdlib>
#include "../KeptPartsReading.h"
#include "tests/support/TestStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    String text(input);
    StringStream whole(text);
    const std::vector<KeptPartRead> parts = readKeptParts(whole);
    for (const KeptPartRead& p : parts) {
        if (p.kind == MessagePart::KindNone) continue;   // a multipart's own part is never kept
        if (p.inMultipart && p.wholeHeader && input.find(p.header + p.body) == std::string_view::npos) std::abort();
        if (!p.inMultipart && !input.ends_with(p.body)) std::abort();   // the rest of the message
        if (decodedOnItsOwn(p) != p.decoded) std::abort();
    }
    ChunkedStream bytes(input, 1);
    const std::vector<KeptPartRead> again = readKeptParts(bytes);
    if (again.size() != parts.size()) std::abort();
    for (size_t i = 0; i < parts.size(); ++i)
        if (again[i].header != parts[i].header || again[i].body != parts[i].body) std::abort();
    return 0;
}
