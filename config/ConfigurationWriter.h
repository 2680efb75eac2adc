#pragma once
#include <string>
#include "config/Configuration.h"

// The whole Kesto.cfg of the current version for `config`, passwords scrambled
// with its key; false when a text is too long to be stored.
bool encodeConfiguration(const Configuration& config, std::string& bytes);
