#pragma once
// A plain-text picture of what the main window shows, written for scripts
// and the end-to-end test when KESTO_STATUS_FILE names a file: the tray
// icon's state and tip, then one line per row (name, counts, state, tab
// separated). Rewritten whole (by rename) after each change of the list.

#include <string>
#include <vector>

struct StatusPicture {
    bool trayShown = false;
    std::string tip;
    std::vector<std::vector<std::string>> rows;
};

// The file named by KESTO_STATUS_FILE, or "" when none.
const std::string& statusFilePath();
bool writeStatusFile(const std::string& path, const StatusPicture& picture);
