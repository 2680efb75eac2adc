/*
 * Translates between the short names the user sees (aliases, newsgroup names) and the full
 * addresses used in headers and envelopes. Configuration and address book hold windows-1252 text
 * while the windows use UTF-8, so typed text is converted before it is compared and stored text
 * before it is shown. Text that matches nothing generally comes back as it was given.
 */
#include "windows/message/AddressForms.h"

#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "mail/Address.h"
#include "mail/DisplayText.h"
#include "ui/Cp1252.h"
#include "ui/Utf8Text.h"

String shownName(const String& configured) { return displayText(configured.view(), "windows-1252"); }

String configName(const String& utf8) { return outgoingText(utf8.view()).bytes; }

String programText(const String& utf8) { return fromQt(toQtUtf8(utf8)); }

namespace {
String nameAndAddress(const String& name, const String& email) {
    // Joined first and converted once, as both parts are in the configuration's spelling.
    return shownName("\"" + name + "\" <" + email.view() + ">");
}
}  // namespace

// Only a signature match expands the text.
String AddressForms::senderForm(const String& text) const {
    if (const Signature* s = config_.findSignature(configName(text).view())) return nameAndAddress(s->fullName, s->email);
    return text;
}

String AddressForms::recipientForm(const String& typed, bool news) const {
    const String text = configName(typed);
    if (news) {
        for (int32_t i = 0; i < config_.mailboxCount(); ++i) {
            const Mailbox* m = config_.mailbox(i);
            // For news the typed name is that of a newsgroup mailbox, and its user field is the
            // answer; receivedAddressDisplay goes the other way.
            if (m->isNntp() && m->name.equalsIgnoreCase(text.view())) return shownName(m->user);
        }
        return typed;
    }
    if (book_)
        for (int32_t i = 0; i < book_->count(); ++i) {
            const Contact* c = book_->contact(i);
            if (c->alias.equalsIgnoreCase(text.view())) return nameAndAddress(c->name, c->email);
        }
    return typed;
}

// Signatures win over contacts and newsgroups with the same name.
String AddressForms::headerSenderForm(const String& text, bool news) const {
    return config_.findSignature(configName(text).view()) ? senderForm(text) : recipientForm(text, news);
}

String AddressForms::recipientForms(const std::vector<String>& texts, bool news, std::string_view separator) const {
    String joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += separator;
        joined += recipientForm(texts[i], news).view();
    }
    return joined;
}

// Gives the bare address, without the name: an alias yields its contact's email, and other text
// goes through extractAddress.
String AddressForms::envelopeAddress(const String& typed) const {
    const String text = configName(typed);
    if (book_)
        for (int32_t i = 0; i < book_->count(); ++i) {
            const Contact* c = book_->contact(i);
            if (c->alias.equalsIgnoreCase(text.view())) return c->email;
        }
    return extractAddress(text.view());
}

String AddressForms::contactName(const String& text) const {
    if (!book_) return text;
    // The book finds the address (ASCII in both spellings) and gives back
    // its alias, or the text itself when it has none.
    const String named = book_->contactDisplayName(text, false);
    // Only an alias from the book needs converting; text that came back unchanged is returned as
    // it is.
    return named == text ? text : shownName(named);
}

String AddressForms::receivedAddressDisplay(const String& text, bool news) const {
    if (news) {
        for (int32_t i = 0; i < config_.mailboxCount(); ++i) {
            const Mailbox* m = config_.mailbox(i);
            if (m->isNntp() && m->user.equalsIgnoreCase(text.view())) return shownName(m->name);
        }
        return text;
    }
    return contactName(text);
}

String AddressForms::receivedSenderDisplay(const String& text) const {
    String address = extractAddress(text.view());
    // An empty address is not searched for, so it cannot match a signature without an email;
    // isOwnAddress keeps the same rule.
    if (!address.isEmpty())
        if (const Signature* s = config_.findSignatureByEmail(address.view())) return shownName(s->alias);
    return contactName(text);
}

bool AddressForms::isOwnAddress(const String& text) const {
    String address = extractAddress(text.view());
    return !address.isEmpty() && config_.findSignatureByEmail(address.view()) != nullptr;
}
