/*
 * Picks the scrambling key by trying the sources in turn and taking the first that parses. An
 * unset or empty source is passed over silently, a malformed one with a message.
 */
#include "config/ScrambleKey.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A zero byte would turn each product with it into 0, and unscramblePassword could not divide the
// text back out.
bool allBytesNonZero(uint32_t key) {
    for (int shift = 0; shift < 32; shift += 8)
        if (((key >> shift) & 0xFF) == 0) return false;
    return true;
}

std::optional<uint32_t> fromSetting(const char* origin, const char* text) {
    if (!text || !*text) return std::nullopt;
    std::optional<uint32_t> key = parseScrambleKey(text);
    if (!key) std::fprintf(stderr, "%s: chiave non valida, ignorata\n", origin);
    return key;
}

}  // namespace

std::optional<uint32_t> parseScrambleKey(std::string_view text) {
    std::string digits(text);
    // strtoull itself accepts a sign or a leading blank, so these are refused beforehand.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return std::nullopt;
    char* end = nullptr;
    // Decimal, or hexadecimal after "0x": a leading zero must not switch to octal.
    bool hex = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    unsigned long long value = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // "0x" alone parses as 0 and stops at the x, so the end check refuses it.
    if (end != digits.c_str() + digits.size() || value > 0xFFFFFFFFull) return std::nullopt;
    auto key = static_cast<uint32_t>(value);
    if (!allBytesNonZero(key)) return std::nullopt;
    return key;
}

uint32_t configuredScrambleKey() {
    if (auto key = fromSetting("environment KESTO_SCRAMBLE_KEY", std::getenv(kScrambleKeyVariable))) return *key;
#ifdef KESTO_SCRAMBLE_KEY
    if (auto key = fromSetting("build option KESTO_SCRAMBLE_KEY", KESTO_SCRAMBLE_KEY)) return *key;
#endif
    return kBuiltInScrambleKey;
}
