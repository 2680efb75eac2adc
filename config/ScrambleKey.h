#pragma once
// The key of the password scrambler of Kesto.cfg. Its default is the key every
// existing file was written with; a build can set another one with the CMake
// option KESTO_SCRAMBLE_KEY, and the environment variable KESTO_SCRAMBLE_KEY
// overrides both at run time. A key is a 32-bit number (decimal, or hex with
// "0x") whose four bytes are all non-zero; an unusable setting is reported on
// standard error and the next source is used.

#include <cstdint>
#include <optional>
#include <string_view>

constexpr uint32_t kBuiltInScrambleKey = 0x4B53544Fu;
constexpr const char* kScrambleKeyVariable = "KESTO_SCRAMBLE_KEY";

// The key text's value, or nothing when it is not a usable key.
std::optional<uint32_t> parseScrambleKey(std::string_view text);
// Environment, then build option, then the built-in key.
uint32_t configuredScrambleKey();
