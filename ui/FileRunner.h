#pragma once
// runFile: a ".wav" file (any case) starts playing and the call returns at
// once; any other file is opened with the desktop's associated program by
// running the opener (xdg-open) with the path as its only argument, without
// a shell; success is its exit status 0. "print" has no desktop counterpart
// and fails. Waiting for the opener keeps serving hand-overs on the GUI
// thread.
#include "base/String.h"

bool runFile(const String& path, const String& verb);
// The opener program (default "xdg-open"); tests put a script of theirs here.
void setFileOpener(const String& program);
