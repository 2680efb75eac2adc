#pragma once
// Temporary files of the message windows (decoded attachments, the HTML text
// of a message, print pages) hold private mail. They live in a directory of
// this process only, mode 0700, under $XDG_RUNTIME_DIR when the desktop
// gives one (a per-user tmpfs), else under the temporary directory; each file
// is created 0600. The directory is removed when the process ends, and the
// first use sweeps away the directories of processes that no longer exist
// (a crash or a power cut leaves them behind).

#include "base/String.h"

// The directory, made on first use; "" when it cannot be made safely.
const String& privateTempDirectory();
// A new empty file in it carrying the name's extension; "" on failure.
String makePrivateTempFile(const String& sourceName);
// Removes directories "kesto-<pid>" under `base` whose process is gone and
// that belong to this user. The number removed.
int sweepStaleTempDirectories(const String& base);
// The parent of the private directories ("" when none is usable).
String privateTempBase();
// Removes this process's directory with what is left in it.
void removePrivateTempDirectory();
