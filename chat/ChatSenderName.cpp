/*
 * Links contacts, host names and addresses to choose the name a peer is shown under. The address
 * book is tried with the bare address first, so a match there costs no resolver call.
 */
#include "chat/ChatSenderName.h"

#include "chat/ChatResolver.h"
#include "config/AddressBook.h"

bool aliasOfComputer(AddressBook* book, const String& computer, String& alias) {
    if (!book) return false;
    // Held for the whole loop, so the count and the contacts stay in step; it is released before
    // chatSenderName() goes on to the resolver.
    LockHolder hold(book->contacts.lock());
    for (int32_t i = 0; i < book->count(); ++i) {
        const Contact* c = book->contact(i);
        if (c && c->computer.equalsIgnoreCase(computer)) {
            alias = c->alias;
            return true;
        }
    }
    return false;
}

bool computerOfAlias(AddressBook* book, const String& alias, String& computer) {
    if (!book) return false;
    LockHolder hold(book->contacts.lock());
    int32_t i = book->findByAlias(alias);
    if (i < 0) return false;
    computer = book->contact(i)->computer;
    return true;
}

String chatSenderName(const String& dottedAddress, AddressBook* book, ChatResolver& resolver) {
    String name;
    if (dottedAddress.isEmpty()) return name;
    if (aliasOfComputer(book, dottedAddress, name)) return name;
    String host;
    if (!confirmedNameOfAddress(resolver, dottedAddress, host)) return dottedAddress;
    if (aliasOfComputer(book, host, name)) return name;
    return host;
}
