#pragma once
// The name under which a received message is shown: the alias of the
// contact whose computer is the peer's address, else the alias of the
// contact whose computer is the peer's (confirmed) host name, else that host
// name, else the dotted address. Computers compare ignoring case.

#include "base/String.h"

class AddressBook;
class ChatResolver;

String chatSenderName(const String& dottedAddress, AddressBook* book, ChatResolver& resolver);

// The contact's alias whose computer equals `computer` ignoring case; false
// when none. Holds the address book's lock while it looks.
bool aliasOfComputer(AddressBook* book, const String& computer, String& alias);
// The computer of the first contact whose alias equals `alias` exactly;
// false when none.
bool computerOfAlias(AddressBook* book, const String& alias, String& computer);
