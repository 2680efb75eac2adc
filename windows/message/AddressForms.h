#pragma once
// How the message window turns the names the user types (signature aliases,
// contact aliases, newsgroup mailbox names) into header values and back.
// Every lookup goes by name without regard to case; a name that is not found
// stands for itself.
//
// The window's texts are message text (UTF-8: what the user types, what a
// received message says); the configuration's names are Windows-1252. Every
// text given and returned here is UTF-8; the lookups compare in 1252.

#include <vector>
#include "base/String.h"

class AddressBook;
class Configuration;

// A name from the configuration (Windows-1252) as UTF-8.
String shownName(const String& configured);
// A UTF-8 text as the configuration spells it: Windows-1252 when it fits,
// else the text as it is (then no name matches it).
String configName(const String& utf8);
// A UTF-8 text for the program's own boxes and questions (Windows-1252; a
// character 1252 lacks shows as "?").
String programText(const String& utf8);

class AddressForms {
public:
    AddressForms(const Configuration& config, const AddressBook* book) : config_(config), book_(book) {}

    // A Da: text: "\"Full Name\" <email>" of the signature with that alias.
    String senderForm(const String& text) const;
    // A recipient text: mail, the contact with that alias as "\"Name\" <email>";
    // news, the group of the newsgroup mailbox with that name.
    String recipientForm(const String& text, bool news) const;
    // The sender of a forward header or a printed page: the sender form when
    // a signature has that alias, else the recipient form.
    String headerSenderForm(const String& text, bool news) const;
    // The recipient forms joined by `separator`.
    String recipientForms(const std::vector<String>& texts, bool news, std::string_view separator) const;
    // The address an SMTP envelope gets for a recipient text.
    String envelopeAddress(const String& text) const;
    // A received To/Cc/Bcc entry as a row shows it: mail, the alias of the
    // contact with that address; news, the name of the mailbox of that group.
    String receivedAddressDisplay(const String& text, bool news) const;
    // A received From as the Da: box shows it: the alias of our own signature
    // with that address, else the contact's alias, else the text.
    String receivedSenderDisplay(const String& text) const;
    // The address of the text belongs to one of the user's signatures.
    bool isOwnAddress(const String& text) const;

    const Configuration& configuration() const { return config_; }
    const AddressBook* addressBook() const { return book_; }

private:
    String contactName(const String& text) const;
    const Configuration& config_;
    const AddressBook* book_;
};
