#pragma once
// Encoded words (=?charset?B?...?= and =?charset?Q?...?=) in header lines.
// The charset is never consulted: the bytes are taken as they are.

#include "base/String.h"

// The line with every encoded word replaced by its decoded text. Broken words
// stay as they stand; whitespace between two words is kept.
String decodeHeaderWords(std::string_view line);
// The value unchanged when nothing in it needs encoding, else one Q word
// "=?iso-8859-1?Q?...?=" carrying the whole value.
String encodeHeaderWord(std::string_view value);
