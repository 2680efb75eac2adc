// Address lists from any header bytes: split and decoded without harm, each
// entry read as one address, and a decoded name never changes the address an
// entry gives.

#include <cstdint>
#include <cstdlib>
#include "mail/Address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    LockedArray raw, decoded;
    splitAddressList(input, raw);
    splitEncodedAddressList(input, decoded);
    if (raw.count() != decoded.count()) std::abort();
    extractAddress(input);
    for (int32_t i = 0; i < raw.count(); ++i) {
        std::string_view entry = raw.get<String>(i)->view();
        const String& back = *decoded.get<String>(i);
        // Words only in the name (before the last '<', none in the brackets
        // or after them): the address is the raw entry's.
        size_t angle = entry.rfind('<');
        if (angle != std::string_view::npos && entry.find("=?", angle) == std::string_view::npos &&
            entry.find("?=", angle) == std::string_view::npos &&
            entry.find_first_of("\"()\\") == std::string_view::npos &&
            !(extractAddress(back.view()) == extractAddress(entry)))
            std::abort();
    }
    clearStringList(raw);
    clearStringList(decoded);
    return 0;
}
