#pragma once
#include "base/String.h"

// The name part of an address text such as "\"Anna Rossi\" <anna@example.it>":
// the text before `end`, with one trailing blank removed, then one trailing
// double quote, then one leading double quote.
String namePartBefore(const String& text, int end);
