#pragma once
// The line rule every LineStream keeps, as one table: the bytes of a source
// and the lines a reader must see, each with whether a CR LF ended it. The
// tests of each stream (string, file, the generic reader in chunks, the
// socket, the protocol clients, the folder access) run the same table.

#include <string>
#include <utility>
#include <vector>
#include "base/LineStream.h"

using LinesSeen = std::vector<std::pair<std::string, bool>>;

struct LineCase {
    std::string bytes;
    LinesSeen lines;
};

const std::vector<LineCase>& lineCases();

// Reads until the stream gives false: every line with its `true`, then the
// unterminated rest with `false` when there is one.
LinesSeen readEveryLine(LineStream& stream);
