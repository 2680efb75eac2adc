#pragma once
#include "base/String.h"

// Copies `source` to `target`, replacing it: the copy is written to a
// temporary file beside the target with the given permissions, flushed to
// disk and renamed, so the target is either the old file or the whole copy.
bool copyFileAtomically(const String& source, const String& target, unsigned permissions);
