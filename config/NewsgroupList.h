#pragma once
// A provider's list of newsgroups, kept in "Kesto." + provider name + ".ngl"
// beside the configuration so the user can pick a group by searching: the
// names in the order the server sent them and the date of the last download.
//
// File: the magic text, the version text "1", the download date as seven
// int32 (year, month, day, hour, minute, second, milliseconds), the count and
// the names, with the encodings of Kesto.cfg.

#include <cstdint>
#include <vector>
#include "base/String.h"
#include "base/SystemTime.h"

class NewsgroupList {
public:
    static constexpr std::string_view kMagic = "Ostravelia.Kesto.Configuration.Newsgroup.List";
    static constexpr int32_t kVersion = 1;

    std::vector<String> names;
    SystemTime downloadDate = neverDownloaded();   // local time
    int32_t version = kVersion;

    // 1 January 1980 00:00:00.000: the date of a list never downloaded.
    static SystemTime neverDownloaded();
    // dataDirectory + "Kesto." + providerName + ".ngl".
    static String pathFor(const String& dataDirectory, const String& providerName);

    void clear() { names.clear(); }

    // Replaces the file in one step (a temporary file beside it, flushed to
    // disk, then renamed), so a failed save keeps the previous list.
    bool save(const String& path) const;
    // A missing file loads nothing and succeeds. A damaged one keeps the
    // names read before the damage, fails, and leaves its reason in `error`:
    // "intestazione assente", "intestazione sconosciuta.", "versione
    // sconosciuta", "data di scaricamento non disponibile", "numero di gruppi
    // non disponibile" or "letti N gruppi anziche' M".
    bool load(const String& path, String& error);
};

// Moves a provider's list file to the path of its new name. Never replaces
// an existing file (another provider's list): false then, and when there is
// no list to move.
bool moveNewsgroupList(const String& from, const String& to);
