#pragma once
// The first start: with no "Kesto.cfg" in the data directory but a sample
// "Kesto.cfg.def" beside the program, offer the sample, then say where the
// program went (the notification area). Then load "Kesto.cfg" (a missing
// file loads as an empty configuration).

#include "base/String.h"

class Configuration;

// The configuration's load result (false: the file is damaged).
bool loadConfigurationAtStart(Configuration& config, const String& dataDirectory, const String& programDirectory);
