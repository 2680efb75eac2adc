/*
 * Serialises saves from several threads and skips those that would change nothing, by comparing
 * the encoded bytes with the last ones written.
 */
#include "app/ConfigurationSaver.h"

#include <sys/stat.h>
#include "config/Configuration.h"
#include "config/ConfigurationWriter.h"

void ConfigurationSaver::setPlacement(const WindowPlacement& placement) {
    std::lock_guard<std::mutex> hold(mutex_);
    placement_ = placement;
    havePlacement_ = true;
}

bool ConfigurationSaver::save(Configuration& config, const String& path) {
    LockHolder holdConfig(config.lock);
    std::lock_guard<std::mutex> hold(mutex_);
    if (havePlacement_) config.windowPlacement = placement_;
    // As the write itself does: the file is of the current version from now on.
    config.loadedVersion = Configuration::kCurrentVersion;
    std::string bytes;
    if (!encodeConfiguration(config, bytes)) return false;
    struct stat st;
    // The stat makes a file deleted meanwhile get written again, even with equal bytes.
    if (!lastWritten_.empty() && bytes == lastWritten_ && ::stat(path.c_str(), &st) == 0) {
        return true;
    }
    if (!config.writeConfiguration(path)) return false;
    // Remembered only after a successful write, so a failed save is tried again.
    lastWritten_ = std::move(bytes);
    ++writes_;
    return true;
}
