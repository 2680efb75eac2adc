/*
 * Owns the providers, mailboxes and signatures and answers lookups by name, user or address. The
 * typed add and find methods are thin wrappers over shared templates, which hold the ownership and
 * matching rules once for all three lists. The default and folder pointers refer to items in these
 * lists, so clearing handles both together.
 */
#include "config/Configuration.h"

#include "config/DisplayName.h"
#include "config/ScrambleKey.h"

namespace {

template <class T>
void deleteAll(LockedArray& list) {
    for (int32_t i = 0; i < list.count(); ++i) delete list.get<T>(i);
    list.clear();
}

template <class T>
bool appendOwned(LockedArray& list, T* item) {
    if (list.append(item) >= 0) return true;
    delete item;
    return false;
}

template <class T, class Key>
T* findFirst(const LockedArray& list, std::string_view wanted, Key key) {
    for (int32_t i = 0; i < list.count(); ++i) {
        T* item = list.get<T>(i);
        // An index outside the list gives null, hence the check before the key is read.
        if (item && equalsIgnoreCase(key(*item).view(), wanted)) return item;
    }
    return nullptr;
}

}  // namespace

// The key is set at construction because loading and saving both take it from this member.
Configuration::Configuration() : scrambleKey(configuredScrambleKey()) {}

Configuration::~Configuration() { clearLists(); }

bool Configuration::addProvider(Provider* item) { return appendOwned(providers, item); }
bool Configuration::addMailbox(Mailbox* item) { return appendOwned(mailboxes, item); }
bool Configuration::addSignature(Signature* item) { return appendOwned(signatures, item); }

void Configuration::clearLists() {
    // These pointers refer to list items, so they are reset before the items are deleted.
    defaultMailSignature = defaultNewsSignature = nullptr;
    defaultMailProvider = defaultNewsProvider = nullptr;
    mainFolder = sentFolder = outboxFolder = trashFolder = nullptr;
    deleteAll<Provider>(providers);
    deleteAll<Mailbox>(mailboxes);
    deleteAll<Signature>(signatures);
}

Provider* Configuration::findProvider(std::string_view name) const {
    // The explicit reference return type spares a String copy for each provider compared.
    return findFirst<Provider>(providers, name, [](const Provider& p) -> const String& { return p.name; });
}

Mailbox* Configuration::findMailbox(std::string_view name) const {
    return findFirst<Mailbox>(mailboxes, name, [](const Mailbox& m) -> const String& { return m.name; });
}

Mailbox* Configuration::findMailboxByUser(std::string_view user) const {
    return findFirst<Mailbox>(mailboxes, user, [](const Mailbox& m) -> const String& { return m.user; });
}

Signature* Configuration::findSignature(std::string_view alias) const {
    return findFirst<Signature>(signatures, alias, [](const Signature& s) -> const String& { return s.alias; });
}

Signature* Configuration::findSignatureByEmail(std::string_view address) const {
    return findFirst<Signature>(signatures, address, [](const Signature& s) -> const String& { return s.email; });
}

String Configuration::senderDisplayName(const String& text) const {
    // The address is in the last brackets: a name may itself read "x <y@z>".
    int open = text.rfind("<");
    int close = open < 0 ? -1 : text.find(">", open + 1);
    // Without a complete pair of brackets the text is returned unchanged, with no signature
    // lookup.
    if (open < 0 || close < 0) return text;
    // For "x <y@z> <a@b>" open is 8 and close is 12, so 3 characters from index 9 give "a@b".
    String address = text.mid(open + 1, close - open - 1);
    if (const Signature* own = findSignatureByEmail(address.view())) return own->alias;
    String shown = namePartBefore(text, open);
    return shown.isEmpty() ? text : shown;
}
