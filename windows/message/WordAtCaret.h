#pragma once
// The word a right click in the text offers to open: it begins after the
// last blank or line end at or before the caret and ends before the next
// blank or CR; a final "." is dropped (the end of a sentence, not of a name).

#include "base/String.h"

// `caret` counts CR LF as two characters, as the text box's positions do.
String wordAtCaret(const String& text, int caret);
