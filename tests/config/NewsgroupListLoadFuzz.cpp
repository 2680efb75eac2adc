// The newsgroup-list loader on arbitrary bytes; what loads saves and loads
// again to the same names and date.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "config/NewsgroupList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch("kesto-newsgroup-list-fuzz");
    std::string path = scratch.file("Kesto.x.ngl");
    FuzzScratch::put(path, data, size);

    NewsgroupList list;
    String error;
    if (!list.load(path, error) || !list.save(path)) return 0;
    NewsgroupList again;
    if (!again.load(path, error) || again.names != list.names ||
        again.downloadDate.toEpochSeconds() != list.downloadDate.toEpochSeconds())
        abort();
    return 0;
}
