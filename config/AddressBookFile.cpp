// Reading and writing Kesto.dir.

#include <cerrno>

#include "base/FileStream.h"
#include "config/AddressBook.h"
#include "config/RecordBuffer.h"
#include "config/SaveTarget.h"

namespace {
constexpr unsigned kAddressBookPermissions = 0600;

bool readText(FileStream& file, String& value) { return file.readText(value); }

bool isVersionCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// No writer ever put a version text before the count, but a file laid out
// that way (a text of 3 or more digits and dots) is read past it. A real count
// cannot look like one: with 3 or more contacts the bytes after the count
// start with the first alias's length, whose third byte is always zero.
bool skipVersionText(FileStream& file) {
    int64_t start = file.position();
    String text;
    if (file.readString(text) && text.length() >= 3 && text.length() <= 32 && text[0] != '.') {
        bool version = true;
        for (char c : text.str()) version = version && isVersionCharacter(c);
        if (version) return true;
    }
    return file.seek(start);
}

}  // namespace

bool AddressBook::load(const String& path) {
    removeLeftoverAtomicWrites(path);   // see Configuration::loadConfiguration
    FileStream file;
    if (!file.open(path, FileStream::ReadShared)) return file.lastError() == ENOENT;
    if (!skipVersionText(file)) return false;
    int32_t n;
    if (!file.readInt(n) || n < 0) return false;
    // One contact at a time: a count larger than the file backs ends at the
    // first contact that is not there.
    for (int32_t i = 0; i < n; ++i) {
        auto* item = new Contact;
        if (!readText(file, item->alias) || !readText(file, item->name) || !readText(file, item->computer) ||
            !readText(file, item->email)) {
            delete item;
            return false;
        }
        if (!add(item)) return false;
    }
    return true;
}

bool AddressBook::save(const String& path) const {
    RecordBuffer out;
    out.putInt(count());
    for (int32_t i = 0; i < count(); ++i) {
        const Contact* c = contact(i);
        out.putString(c->alias.view());
        out.putString(c->name.view());
        out.putString(c->computer.view());
        out.putString(c->email.view());
    }
    // The user's contacts are the user's own, like the configuration.
    return out.ok() && writeFileAtomically(saveTarget(path), out.bytes(), kAddressBookPermissions);
}
