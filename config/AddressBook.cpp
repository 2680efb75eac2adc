/*
 * Manages the in-memory list of owned contacts and turns an address text into a name to show.
 * Contacts are deleted here when they are removed or cannot be stored. The lookups scan from index
 * 0, so the earliest match wins, and the display name builds on the e-mail lookup.
 */
#include "config/AddressBook.h"

#include "config/DisplayName.h"

void AddressBook::clear() {
    for (int32_t i = 0; i < count(); ++i) delete contact(i);
    contacts.clear();
}

bool AddressBook::add(Contact* item) {
    if (contacts.append(item) >= 0) return true;
    delete item;
    return false;
}

bool AddressBook::removeAt(int32_t index) {
    Contact* item = contact(index);
    // The contact leaves the list before it is deleted, so the list never holds a dangling
    // pointer.
    if (!item || !contacts.removeAt(index)) return false;
    delete item;
    return true;
}

int32_t AddressBook::findByAlias(std::string_view alias) const {
    for (int32_t i = 0; i < count(); ++i)
        if (contact(i)->alias.equals(alias)) return i;
    return -1;
}

int32_t AddressBook::findByEmail(std::string_view address) const {
    if (address.empty()) return -1;
    for (int32_t i = 0; i < count(); ++i)
        if (contact(i)->email.equalsIgnoreCase(address)) return i;
    return -1;
}

String AddressBook::contactDisplayName(const String& text, bool useNamePart) const {
    // The address is in the last brackets: a name may itself read "x <y@z>".
    int open = text.rfind("<");
    String address = text;
    if (open >= 0) {
        int close = text.find(">", open + 1);
        address = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
    }
    int found = findByEmail(address.view());
    if (found >= 0) return contact(found)->alias;
    if (!useNamePart) return text;
    String shown = namePartBefore(text, open < 0 ? text.length() : open);
    return shown.isEmpty() ? text : shown;
}
