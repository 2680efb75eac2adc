#pragma once
// The private header lines of stored copies ("X-Kesto-Tmp-Provider",
// "X-Kesto-Tmp-SentFolder", "X-Kesto-Tmp-Bcc"): written only into folders,
// read back by the parser, and left out whenever a copy is transmitted.

#include <cstdint>
#include "base/LineStream.h"
#include "base/String.h"

inline constexpr const char* privateHeaderPrefix = "X-Kesto-Tmp-";

// The line begins with the private prefix (without regard to case).
bool isPrivateHeaderLine(std::string_view line);

// Copies a stored message from `source` to `sink` line by line, leaving out
// the private lines of its header section (up to the first empty line);
// everything after that passes unchanged. `bytes` (if given) counts each line
// read plus 2 for its CR LF. False when a write failed.
bool copyWithoutPrivateHeaders(LineStream& source, LineStream& sink, int64_t* bytes = nullptr);
