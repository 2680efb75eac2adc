#pragma once
// Passwords in Kesto.cfg are stored scrambled, which hides them from a casual
// look and nothing more. Every 4 bytes of the text (zero-padded) become four
// 16-bit products with the key's bytes, written as 16 upper-case hex
// digits per group: a0*k3, a1*k0, a2*k1, a3*k2, each low byte first.

#include <cstdint>
#include "base/String.h"

String scramblePassword(const String& text, uint32_t key);
// The text back; a value that is not a scrambled form (empty, a length that is
// not a multiple of 16, a product not divisible by its key byte) stays as read.
String unscramblePassword(const String& digits, uint32_t key);
