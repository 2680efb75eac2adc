#pragma once
// The private header lines of stored copies ("X-Kesto-Tmp-Provider",
// "X-Kesto-Tmp-SentFolder", "X-Kesto-Tmp-Bcc"): written only into folders,
// read back by the parser, and left out whenever a copy is transmitted.

#include <cstdint>
#include <string_view>
#include "base/LineStream.h"
#include "base/String.h"

inline constexpr const char* privateHeaderPrefix = "X-Kesto-Tmp-";
// The names after the prefix, as the writer spells them.
inline constexpr std::string_view privateProviderField = "Provider";
inline constexpr std::string_view privateSentFolderField = "SentFolder";
inline constexpr std::string_view privateBccField = "Bcc";

// `name` (a header name, without the colon) is the private header `field`:
// prefix + field, without regard to case.
bool isPrivateHeader(std::string_view name, std::string_view field);

// The line begins with the private prefix (without regard to case).
bool isPrivateHeaderLine(std::string_view line);

// Copies a stored message from `source` to `sink` line by line, leaving out
// the private lines of its header section (up to the first empty line);
// everything after that passes unchanged. `bytes` (if given) counts each line
// read plus 2 for its CR LF. False when a write failed.
bool copyWithoutPrivateHeaders(LineStream& source, LineStream& sink, int64_t* bytes = nullptr);
