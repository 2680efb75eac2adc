#include "windows/message/AddressForms.h"

#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "mail/Address.h"

namespace {
String nameAndAddress(const String& name, const String& email) {
    return "\"" + name + "\" <" + email.view() + ">";
}
}  // namespace

String AddressForms::senderForm(const String& text) const {
    if (const Signature* s = config_.findSignature(text.view())) return nameAndAddress(s->fullName, s->email);
    return text;
}

String AddressForms::recipientForm(const String& text, bool news) const {
    if (news) {
        for (int32_t i = 0; i < config_.mailboxCount(); ++i) {
            const Mailbox* m = config_.mailbox(i);
            if (m->isNntp() && m->name.equalsIgnoreCase(text.view())) return m->user;
        }
        return text;
    }
    if (book_)
        for (int32_t i = 0; i < book_->count(); ++i) {
            const Contact* c = book_->contact(i);
            if (c->alias.equalsIgnoreCase(text.view())) return nameAndAddress(c->name, c->email);
        }
    return text;
}

String AddressForms::headerSenderForm(const String& text, bool news) const {
    return config_.findSignature(text.view()) ? senderForm(text) : recipientForm(text, news);
}

String AddressForms::recipientForms(const std::vector<String>& texts, bool news, std::string_view separator) const {
    String joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += separator;
        joined += recipientForm(texts[i], news).view();
    }
    return joined;
}

String AddressForms::envelopeAddress(const String& text) const {
    if (book_)
        for (int32_t i = 0; i < book_->count(); ++i) {
            const Contact* c = book_->contact(i);
            if (c->alias.equalsIgnoreCase(text.view())) return c->email;
        }
    return extractAddress(text.view());
}

String AddressForms::contactName(const String& text) const {
    if (!book_) return text;
    return book_->contactDisplayName(text, false);
}

String AddressForms::receivedAddressDisplay(const String& text, bool news) const {
    if (news) {
        for (int32_t i = 0; i < config_.mailboxCount(); ++i) {
            const Mailbox* m = config_.mailbox(i);
            if (m->isNntp() && m->user.equalsIgnoreCase(text.view())) return m->name;
        }
        return text;
    }
    return contactName(text);
}

String AddressForms::receivedSenderDisplay(const String& text) const {
    String address = extractAddress(text.view());
    if (!address.isEmpty())
        if (const Signature* s = config_.findSignatureByEmail(address.view())) return s->alias;
    return contactName(text);
}

bool AddressForms::isOwnAddress(const String& text) const {
    String address = extractAddress(text.view());
    return !address.isEmpty() && config_.findSignatureByEmail(address.view()) != nullptr;
}
