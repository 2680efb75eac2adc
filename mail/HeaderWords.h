#pragma once
// Encoded words (=?charset?B?...?= and =?charset?Q?...?=) in header lines.
// The charset is never consulted: the bytes are taken as they are.

#include "base/String.h"

// The line with every encoded word replaced by its decoded text. Broken words
// stay as they stand; whitespace between two words is kept.
String decodeHeaderWords(std::string_view line);
// The value unchanged when nothing in it needs encoding, else one Q word
// "=?charset?Q?...?=" carrying the whole value, whose bytes are in `charset`.
// (One word however long: the reader keeps a folded Subject whole, but some
// readers put blanks between words split apart.)
String encodeHeaderWord(std::string_view value, std::string_view charset = "windows-1252");
// An address list ("Name <a@b>, c@d") with every display name that holds
// 8-bit bytes written as an encoded word in `charset`; the addresses, the
// separators and the ASCII entries stay as they are.
String encodeAddressList(std::string_view list, std::string_view charset = "windows-1252");
