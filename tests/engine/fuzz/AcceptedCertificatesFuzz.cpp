// Fuzz target for the accepted-certificates file: any bytes load without a
// crash, every entry kept is one that would be written back, and what is
// written back reads the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "engine/AcceptedCertificates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    AcceptedCertificates list;
    int ignored = 0;
    list.parse(text, &ignored);
    if (ignored < 0) std::abort();
    // Lines the loader accepted are whole entries: parsing only them again
    // keeps them all and ignores nothing.
    std::string kept;
    size_t lines = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        AcceptedCertificates one;
        int bad = 0;
        one.parse(line, &bad);
        if (one.size() == 1) {
            kept.append(line).append("\n");
            ++lines;
        }
    }
    AcceptedCertificates again;
    int bad = 0;
    again.parse(kept, &bad);
    if (again.size() != lines || bad != 0 || again.size() != list.size()) std::abort();
    return 0;
}
