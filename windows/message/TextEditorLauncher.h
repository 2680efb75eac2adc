#pragma once
// "Apri allegato come testo": the file goes to the desktop's application for
// plain text, chosen as the desktop chooses it (the default entry for
// text/plain, else the first one that claims the type), leaving out editors
// that need a terminal, which would start where the user cannot see them.
// The program is started directly, with the path as one argument: no shell
// ever reads a name that came in a message.

#include <vector>
#include "base/String.h"

// The command line of the chosen application with the path in place of its
// file field, one argument per entry; empty when there is none.
std::vector<String> textEditorCommand(const String& path);
// Starts it; 0, or the error number (ENOENT when no application is found).
int startTextEditor(const String& path);

// Reading desktop entries (shown for tests): the arguments of an Exec value
// with the file field codes replaced by the path and the others dropped.
std::vector<String> expandDesktopExec(const String& exec, const String& path);
