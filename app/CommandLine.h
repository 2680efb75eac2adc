#pragma once
// The program's command line: where the data lives and what to open.
//
//   kesto [--data-dir DIR | --user-data] [--help]
//
// Without an option the data directory is the current directory (so a start
// from another directory reads and writes there). KESTO_DATA_DIR stands for
// --data-dir when neither option is given.

#include <string>
#include <vector>

struct CommandLine {
    std::string dataDirectory;       // empty: the current directory
    bool help = false;
    std::string error;               // an unknown option or a missing value
    std::vector<std::string> rest;   // what is left (links and files to open)
};

// environmentDataDir: KESTO_DATA_DIR; xdgDataHome and home: for --user-data.
CommandLine parseCommandLine(const std::vector<std::string>& args, const char* environmentDataDir,
                             const char* xdgDataHome, const char* home);
// The text of --help.
std::string helpText();
// The user's data directory: $XDG_DATA_HOME/kesto, else ~/.local/share/kesto.
std::string userDataDirectory(const char* xdgDataHome, const char* home);
