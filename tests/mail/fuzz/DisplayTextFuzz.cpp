// The display conversion on any bytes in any charset name: never a crash,
// always valid UTF-8 without NUL for the widget, and, where the charset is
// declared, the same text however the bytes are cut into writes.

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include "base/StringStream.h"
#include "mail/DisplayText.h"

namespace {

const char* const kCharsets[] = {"", "utf-8", "windows-1252", "iso-8859-1", "iso-8859-15", "koi8-r", "shift_jis",
                                 "iso-2022-jp", "utf-16", "gb2312", "big5", "euc-jp", "x-no-such-charset", "us-ascii",
                                 "utf-16le", "utf-32"};

bool validForWidget(std::string_view s) {
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b == 0) return false;
        if (b < 0x80) { ++i; continue; }
        int need = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        if (need < 0 || i + static_cast<size_t>(need) >= n) return false;
        uint32_t c = b & (0x3F >> need);
        for (int k = 1; k <= need; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if ((need == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += static_cast<size_t>(need) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks a charset, or with its high bit takes a name from
    // the input up to the first ';'.
    std::string charset;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] & 0x80) {
        size_t semicolon = rest.find(';');
        charset = std::string(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    } else {
        charset = kCharsets[data[0] % (sizeof kCharsets / sizeof *kCharsets)];
    }
    String whole = displayText(rest, charset);
    if (!validForWidget(whole.view())) std::abort();

    String streamed;
    {
        DisplayTextSink sink(streamed, charset);
        size_t step = 1 + data[1] % 13;
        for (size_t at = 0; at < rest.size(); at += step) {
            size_t n = 0;
            sink.write(rest.data() + at, std::min(step, rest.size() - at), n);
        }
        sink.finish();
    }
    if (!validForWidget(streamed.view())) std::abort();
    // Undeclared text is guessed on the first write with a non-ASCII byte,
    // so only a declared charset must not depend on the cuts.
    if (!charset.empty() && charset != "us-ascii" && !(data[0] & 0x80) && !(streamed == whole)) std::abort();

    if (!validForWidget(displayHeader(rest).view())) std::abort();
    return 0;
}
