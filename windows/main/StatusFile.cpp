/*
 * Reads the status path from the environment and writes the picture as lines of text, replacing
 * the file in one step.
 */
#include "windows/main/StatusFile.h"

#include <cstdlib>
#include "base/FileStream.h"

const std::string& statusFilePath() {
    // Set on the first call and kept, so later changes to the environment have no effect.
    static const std::string path = [] {
        const char* p = std::getenv("KESTO_STATUS_FILE");
        return std::string(p ? p : "");
    }();
    return path;
}

bool writeStatusFile(const std::string& path, const StatusPicture& picture) {
    std::string text = "tray=" + std::string(picture.trayShown ? "1" : "0") + "\ntip=" + picture.tip + "\n";
    for (const auto& row : picture.rows) {
        text += "row=";
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
        text += "\n";
    }
    return writeFileAtomically(String(path), text, 0600);
}
