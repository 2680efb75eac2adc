// Encoded words: any header line decodes without harm, and a value the
// encoder had to encode decodes to itself.

#include <cstdint>
#include <cstdlib>
#include "mail/HeaderWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    String decoded = decodeHeaderWords(input);
    if (decoded.size() > size) std::abort();   // decoding never grows a line
    if (input.find('\0') == std::string_view::npos) {
        String encoded = encodeHeaderWord(input);
        if (encoded.view() != input && !(decodeHeaderWords(encoded.view()).view() == input)) std::abort();
    }
    return 0;
}
