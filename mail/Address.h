#pragma once
// Addresses in header values and recipient texts.

#include "base/LockedArray.h"
#include "base/String.h"

// The bare address of "Name <user@host>", "user@host (Name)", "<user@host>"
// or "user@host"; empty when there is no at-sign. The address in angle
// brackets is the last one outside quoted names and comments: a name that
// itself looks like "x <y@z>" never stands for the address after it.
String extractAddress(std::string_view text);

// Appends one new String per entry of a comma-separated list to `list` (which
// owns them). Leading blanks of an entry are skipped, trailing ones kept, and
// empty entries dropped. A comma inside a quoted name, a comment, angle
// brackets or an encoded word belongs to its entry; a quote, comment or
// bracket left open to the end of the list shelters nothing.
void splitAddressList(std::string_view text, LockedArray& list);
// The same for a list as it stands in the header (encoded words still
// encoded): the list is split first, then each entry's words are decoded
// (decodeAddressEntry).
void splitEncodedAddressList(std::string_view text, LockedArray& list);
// One entry with its encoded words decoded. A display name whose decoded
// text holds a comma, quote, bracket or other special is put in quotes, so
// that the entry still reads as the one address it was.
String decodeAddressEntry(std::string_view entry);
// The length of a list before its first ';' outside quoted names, comments,
// angle brackets and encoded words (where a group of addresses ends), or the
// whole length; a quote or comment left open shelters nothing.
size_t addressListEnd(std::string_view text);
// Deletes the Strings a list owns and empties it.
void clearStringList(LockedArray& list);
