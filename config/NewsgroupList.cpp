// Reading and writing the newsgroup-list files.

#include "config/NewsgroupList.h"

#include <fcntl.h>
#include <stdio.h>
#include <cerrno>
#include "base/FileStream.h"
#include "config/RecordBuffer.h"
#include "config/SaveTarget.h"

namespace {

// The version text's decimal value ("1", "2"); what follows the digits is ignored.
int32_t versionNumber(const String& text) {
    int64_t n = 0;
    // The bound on n ends the loop before it can overflow: from at most 999999, one more digit
    // gives at most 9999999, which fits int32. Text that does not start with a digit gives 0.
    for (int i = 0; i < text.length() && text[i] >= '0' && text[i] <= '9' && n < 1000000; ++i) n = n * 10 + (text[i] - '0');
    return static_cast<int32_t>(n);
}

}  // namespace

SystemTime NewsgroupList::neverDownloaded() {
    SystemTime t;
    t.year = 1980;
    t.month = 1;
    t.day = 1;
    return t;
}

String NewsgroupList::pathFor(const String& dataDirectory, const String& providerName) {
    return dataDirectory + "Kesto." + providerName + ".ngl";
}

bool NewsgroupList::save(const String& path) const {
    RecordBuffer out;
    out.putString(kMagic);
    out.putString("1");
    const SystemTime& d = downloadDate;
    for (int32_t field : {int32_t(d.year), int32_t(d.month), int32_t(d.day), int32_t(d.hour), int32_t(d.minute),
                          int32_t(d.second), int32_t(d.milliseconds)})
        out.putInt(field);
    // The count goes before the names because load has no end mark to look for and compares what
    // it read with this number.
    out.putInt(static_cast<int32_t>(names.size()));
    for (const String& name : names) out.putString(name.view());
    // The file is touched only when every text fitted the record format; one name that is too long
    // makes ok() false and the old list stays.
    return out.ok() && writeFileAtomically(saveTarget(path), out.bytes());
}

bool NewsgroupList::load(const String& path, String& error) {
    error.clear();
    FileStream file;
    if (!file.open(path, FileStream::ReadShared)) {
        // A provider whose list was never saved has no file, so this case succeeds and leaves
        // names, date and version as they were.
        if (file.lastError() == ENOENT) return true;
        error = "intestazione assente";
        return false;
    }
    String text;
    if (!file.readString(text)) {
        error = "intestazione assente";
        return false;
    }
    if (!text.equals(kMagic)) {
        error = "intestazione sconosciuta.";
        return false;
    }
    if (!file.readString(text)) {
        error = "versione sconosciuta";
        return false;
    }
    version = versionNumber(text);
    if (version > kVersion) {
        error = "versione sconosciuta";
        return false;
    }
    SystemTime date;
    if (!file.readSystemTime(date)) {
        error = "data di scaricamento non disponibile";
        return false;
    }
    // Stored before the count is read, so the date stays set even when the rest of the file turns
    // out to be damaged.
    downloadDate = date;
    int32_t count = 0;
    if (!file.readInt(count) || count < 0) {
        error = "numero di gruppi non disponibile";
        return false;
    }
    int32_t read = 0;
    // Names are appended to those already held, so reloading into a used object calls for clear()
    // first.
    for (; read < count; ++read) {
        String name;
        if (!file.readText(name)) break;
        names.push_back(std::move(name));
    }
    if (read < count) {
        error = "letti " + String::fromInt(read) + " gruppi anziche' " + String::fromInt(count);
        return false;
    }
    return true;
}

bool moveNewsgroupList(const String& from, const String& to) {
    // RENAME_NOREPLACE lets the kernel test for the target and rename in one step; a separate
    // check would leave a gap in which another file could appear and be overwritten.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}
