// Writes the sample configuration "Kesto.cfg.def" at build time, so that the
// file installed beside the program is always the one the program's own
// writer gives for fillSampleConfiguration.
#include <cstdio>
#include "config/Configuration.h"
#include "config/SampleConfiguration.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    Configuration config;
    fillSampleConfiguration(config);
    if (!config.writeConfiguration(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
