#pragma once
// Where the program's files are. The data directory is the current
// directory at start-up; the program directory holds what is installed
// beside the program ("Kesto.cfg.def", "index.htm"): in a build tree the
// executable's own directory, installed <prefix>/share/kesto/. Both end in "/".

#include <string>
#include "base/String.h"

// The directory of the running executable (from /proc/self/exe), with "/".
String executableDirectory();
// exeDirectory's share/kesto/ beside its bin/ when that exists, else exeDirectory.
String programDirectoryFor(const String& exeDirectory);
// The current directory with "/"; "./" when it cannot be read.
String currentDirectory();
// Creates the directory (and its parents; new ones owner-only) and changes
// into it. False with the system's reason in `error`.
bool enterDataDirectory(const std::string& path, std::string& error);
