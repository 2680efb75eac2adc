#pragma once
// Generated message files for the benchmark: plain, quoted-printable, base64
// attachments and nested multiparts, in the shapes real mail has.

#include <cstdint>
#include <string>
#include <vector>

enum class CorpusMix {
    WithAttachments,   // a quarter plain, a quarter quoted-printable, half carrying base64 attachments
    TextOnly,          // plain, quoted-printable and text/html alternatives, no attachment
};

// Writes messages into `directory` until about `totalBytes`; returns the paths.
std::vector<std::string> generateCorpus(const std::string& directory, uint64_t totalBytes, uint32_t seed,
                                        CorpusMix mix = CorpusMix::WithAttachments);
// One message with a text part and a base64 attachment of about `bytes`.
bool generateBigMessage(const std::string& path, uint64_t bytes, uint32_t seed);
// A file of `bytes` random bytes.
bool generateRandomFile(const std::string& path, uint64_t bytes, uint32_t seed);
