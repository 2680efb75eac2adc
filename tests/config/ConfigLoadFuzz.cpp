// The configuration loader on arbitrary bytes. Beyond not crashing: whatever
// loads is written again, and loading and writing that gives the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"

namespace {

class QuietBox : public MessageBoxHandler {
public:
    int show(uint64_t, const String&, const String&, uint32_t) override { return IDOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBox box;
    setMessageBoxHandler(&box);
    FuzzScratch scratch("kesto-config-fuzz");
    std::string path = scratch.file("Kesto.cfg");
    FuzzScratch::put(path, data, size);

    Configuration first;
    if (!first.loadConfiguration(path)) return 0;
    std::string once;
    if (!encodeConfiguration(first, once)) return 0;   // a text too long to store
    FuzzScratch::put(path, once.data(), once.size());
    Configuration second;
    if (!second.loadConfiguration(path)) abort();
    std::string twice;
    if (!encodeConfiguration(second, twice) || twice != once) abort();
    return 0;
}
