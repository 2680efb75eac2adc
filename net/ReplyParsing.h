#pragma once
// Small parsers of server status lines, in the manner of sscanf but strict
// about what a number is: decimal digits only, no sign, no overflow.

#include <cstdint>
#include <string_view>

// Reads up to `count` unsigned decimal numbers from `text` after the literal
// `prefix` (which must match exactly), each preceded by any blanks. Returns
// how many were read; stops at the first one that is missing or too big.
// With `holdLast` the last number (a size) is held at the 32-bit limit
// instead: a maildrop over 4 GB must not make STAT fail.
int scanNumbers(std::string_view text, std::string_view prefix, uint64_t* values, int count,
                bool holdLast = false);

// One line of a POP3 scan listing (the lines of a LIST without argument):
// the message number (not 0), blanks, the size in octets (held at the 32-bit
// limit), then the end of the line or a blank before whatever more the
// server tells. False for anything else.
bool parseScanLine(std::string_view line, uint32_t& number, uint32_t& size);

// The same for signed 32-bit fields ("%ld %ld ..." of status lines with a
// code first): an optional '-' is allowed.
int scanSignedNumbers(std::string_view text, int64_t* values, int count);
