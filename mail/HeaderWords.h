#pragma once
// Encoded words (=?charset?B?...?= and =?charset?Q?...?=) in header lines.
// The charset is never consulted: the bytes are taken as they are.

#include "base/String.h"

// The line with every encoded word replaced by its decoded text. Broken words
// stay as they stand; blanks between two words are dropped (they only fold
// the line).
String decodeHeaderWords(std::string_view line);
// The value unchanged when nothing in it needs encoding, else one Q word
// "=?charset?Q?...?=" carrying the whole value, whose bytes are in `charset`
// (one word, as some readers put blanks between words split apart). Only a
// value whose word would make its header line too long (over 880 octets) is
// written as words of at most 75 octets on folded lines ("\r\n "), cut
// between characters; in a charset of several bytes per character other than
// UTF-8 it stays one word.
String encodeHeaderWord(std::string_view value, std::string_view charset = "windows-1252");
// An address list ("Name <a@b>, c@d") with every display name that holds
// 8-bit bytes written as an encoded word in `charset`; the addresses, the
// separators and the ASCII entries stay as they are.
String encodeAddressList(std::string_view list, std::string_view charset = "windows-1252");
