#pragma once
// Addresses in header values and recipient texts.

#include "base/LockedArray.h"
#include "base/String.h"

// The bare address of "Name <user@host>", "user@host (Name)", "<user@host>"
// or "user@host"; empty when there is no at-sign.
String extractAddress(std::string_view text);

// Appends one new String per entry of a comma-separated list to `list` (which
// owns them). Leading blanks of an entry are skipped, trailing ones kept, and
// empty entries dropped; a comma inside a quoted name splits the entry too.
void splitAddressList(std::string_view text, LockedArray& list);
// Deletes the Strings a list owns and empties it.
void clearStringList(LockedArray& list);
