// Quoted-printable: the line decoder and the piecewise decoder agree, and
// encode, split and decode give the bytes back (NUL aside, since =00 stays).

#include <cstdint>
#include <cstdlib>
#include "mail/QuotedPrintable.h"
#include "base/StringStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool soft = false;
    String line = decodeQuotedPrintableLine(input, soft);

    String pieces;
    StringStream sink(pieces);
    QuotedPrintableDecoder decoder(sink);
    for (size_t at = 0; at < size;) {
        // Each piece is 1 to 5 bytes long, set by the byte it starts on, so the loop always
        // advances. A piece starting at "=3D" takes 1 + 61 % 5 = 2 bytes and cuts the escape
        // before its "D".
        size_t n = 1 + (data[at] % 5);
        decoder.feed(input.substr(at, n));
        at += n;
    }
    bool pieceSoft = false;
    decoder.endLine(pieceSoft);
    if (!(pieces == line) || pieceSoft != soft) std::abort();

    if (input.find('\0') == std::string_view::npos) {
        String back;
        auto lines = splitQuotedPrintable(encodeQuotedPrintable(input).view());
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].length() > 76) std::abort();
            bool s = false;
            back += decodeQuotedPrintableLine(lines[i].view(), s).view();
            // Each line but the last must report a soft break: of three lines, the first two. The
            // decoded lines are joined with nothing between them, so a hard break here would lose
            // input.
            if (s != (i + 1 < lines.size())) std::abort();
        }
        if (back.view() != input) std::abort();
    }
    return 0;
}
