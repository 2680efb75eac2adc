#pragma once
#include "config/Configuration.h"

// The example configuration offered on first run ("Kesto.cfg.def"): the most
// used folders, one provider and one mailbox for the user to personalise.
// Fills an empty configuration; writeConfiguration then gives the file.
void fillSampleConfiguration(Configuration& config);
