#pragma once
// The user's contacts, stored in "Kesto.dir": an int32 count followed by each
// contact's alias, name, computer and e-mail address as strings. The file has
// no magic and no version.

#include <cstdint>
#include "base/LockedArray.h"
#include "base/String.h"
#include "config/Contact.h"

class AddressBook {
public:
    AddressBook() = default;
    ~AddressBook() { clear(); }
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    LockedArray contacts;   // owned Contact*, in file order

    int32_t count() const { return contacts.count(); }
    Contact* contact(int32_t i) const { return contacts.get<Contact>(i); }

    // Appends the file's contacts. A missing file loads nothing and succeeds;
    // a damaged one keeps the contacts read before the damage and fails.
    bool load(const String& path);
    // Replaces the file atomically; on failure the old file is untouched.
    bool save(const String& path) const;
    void clear();
    // Takes ownership; false (contact deleted) when memory runs out.
    bool add(Contact* contact);
    bool removeAt(int32_t index);   // and deletes the contact

    int32_t findByAlias(std::string_view alias) const;    // exact, first match, -1 if none
    int32_t findByEmail(std::string_view address) const;  // ignoring case; "" gives -1
    // The name to show for an address text such as a From value: the alias of
    // the contact with that address, else (with useNamePart) the name part.
    String contactDisplayName(const String& text, bool useNamePart) const;
};
