#pragma once
#include "base/String.h"

// The file a save really replaces: a data file that is a symbolic link (kept
// on another disk, say) is replaced where the link points, so that saving by
// rename keeps the link instead of turning it into a file of its own.
String saveTarget(const String& path);
