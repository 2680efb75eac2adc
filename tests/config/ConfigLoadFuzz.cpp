// The configuration loader on arbitrary bytes. Beyond not crashing: whatever
// loads is written again, and loading and writing that gives the same bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"

namespace {

class QuietBox : public MessageBoxHandler {
public:
    int show(uint64_t, const String&, const String&, uint32_t) override { return IDOK; }
};

const std::string& workDirectory() {
    static std::string dir = [] {
        char pattern[] = "/tmp/kesto-config-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) abort();
        return std::string(made);
    }();
    return dir;
}

void put(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBox box;
    setMessageBoxHandler(&box);
    std::string path = workDirectory() + "/Kesto.cfg";
    put(path, data, size);

    Configuration first;
    bool loaded = first.loadConfiguration(path);
    // The upgrade copy, if any, is not needed again.
    for (int v = 0; v <= 21; ++v) unlink((path + "." + std::to_string(v)).c_str());
    if (!loaded) return 0;

    std::string once;
    if (!encodeConfiguration(first, once)) return 0;   // a text too long to store
    put(path, once.data(), once.size());
    Configuration second;
    if (!second.loadConfiguration(path)) abort();
    std::string twice;
    if (!encodeConfiguration(second, twice) || twice != once) abort();
    return 0;
}
