#pragma once
// Saving Kesto.cfg from the GUI thread and from the check agents: the main
// window's placement is taken on the GUI thread and handed in, and a save
// whose bytes equal those this process wrote last (the file still being
// there) writes nothing, so an idle program leaves the disk alone.

#include <mutex>
#include <string>
#include "base/String.h"
#include "config/WindowRecords.h"

class Configuration;

class ConfigurationSaver {
public:
    // Records the placement to store with the next saves (GUI thread).
    void setPlacement(const WindowPlacement& placement);
    // Stores the last recorded placement and saves to path.
    bool save(Configuration& config, const String& path);
    // How many saves really wrote the file (tests, figures).
    int writes() const { return writes_; }

private:
    std::mutex mutex_;
    WindowPlacement placement_;
    bool havePlacement_ = false;
    std::string lastWritten_;
    int writes_ = 0;
};
