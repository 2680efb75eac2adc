#pragma once
#include "base/String.h"

// A new, empty, uniquely named file in the temporary directory ($TMPDIR, else
// /tmp) whose name starts with "gol" and carries the source name's extension.
// Only a plain extension is kept (no "/", no control characters, at most 16
// characters), since the source name comes from received messages.
// Returns "" on failure.
String makeTempFile(const String& sourceName);
// The same inside a directory of the caller's (the temporary directory when
// `directory` is empty). The file is created with mode 0600.
String makeTempFile(const String& sourceName, const String& directory);
