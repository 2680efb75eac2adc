// Base64: the line decoder and the piecewise decoder agree on any text,
// encoding then decoding gives the bytes back, and so does decoding the
// encoding cut into lines of any lengths with the group carried across them.

#include <cstdint>
#include <cstdlib>
#include "mail/Base64.h"
#include "base/StringStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    String line = decodeBase64(input);
    if (line.size() > size * 3 / 4 + 3) std::abort();

    String pieces;
    StringStream sink(pieces);
    Base64Decoder decoder(sink);
    for (size_t at = 0; at < size;) {
        size_t n = 1 + (data[at] % 7);
        decoder.feed(input.substr(at, n));
        at += n;
    }
    decoder.endLine();
    if (!(pieces == line)) std::abort();

    String encoded = encodeBase64(data, size);
    if (encoded.size() != (size + 2) / 3 * 4) std::abort();
    if (decodeBase64(encoded.view()).view() != input) std::abort();

    String carried;
    StringStream carriedSink(carried);
    Base64Carry carry;
    for (size_t at = 0, i = 0; at < encoded.size(); ++i) {
        size_t n = 1 + (size ? data[i % size] % 80 : 0);
        Base64Decoder lineDecoder(carriedSink, carry);
        lineDecoder.feed(encoded.view().substr(at, n));
        lineDecoder.endBodyLine();
        at += n;
    }
    Base64Decoder(carriedSink, carry).endLine();
    if (carried.view() != input) std::abort();
    return 0;
}
