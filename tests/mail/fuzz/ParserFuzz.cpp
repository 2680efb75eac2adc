// Arbitrary bytes as a message: headers, parts and bodies. The input read
// whole and read one byte at a time must give the same result.

#include <cstdint>
#include <cstdlib>
#include "../MailTestSupport.h"
#include "base/StringStream.h"

namespace {

// Reads everything with the operations the windows use, limits and prefixes included.
String readAll(LineStream& source) {
    Message m;
    m.parseHeaders(source);
    String out = m.subject + "|" + m.to.view() + "|" + m.boundary.view() + "|";
    StringStream sink(out);
    size_t count = 0;
    do m.readBody(source, sink, &count, "> ", 512);
    while (count >= 512);
    int parts = 0;
    while (m.nextPart(source) && parts < 10000) {
        ++parts;
        out += "|" + String::fromInt(m.part.kind) + m.part.fileName.view();
        m.readBody(source, sink);
    }
    out += "|" + String::fromInt(m.lineCount) + "/" + String::fromInt(m.bytesRead).view();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    String text(input);
    StringStream whole(text);
    String a = readAll(whole);
    ChunkedStream bytes(input, 1);
    String b = readAll(bytes);
    if (!(a == b)) std::abort();
    return 0;
}
