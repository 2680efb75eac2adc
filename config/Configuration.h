#pragma once
// Everything the user sets up: providers, mailboxes (all kinds in one list),
// signatures, the defaults pointing into them, the notification and chat
// options, the main window placement and the custom font. Items refer to each
// other by pointer here and by name in Kesto.cfg. Names compare ignoring case;
// the first match in list order wins.

#include <cstdint>
#include "base/Lock.h"
#include "base/LockedArray.h"
#include "base/String.h"
#include "config/ChatSettings.h"
#include "config/Mailbox.h"
#include "config/Provider.h"
#include "config/Signature.h"
#include "config/WindowRecords.h"

class Configuration {
public:
    static constexpr int32_t kCurrentVersion = 21;
    static constexpr int32_t kDefaultBeeps = 3;

    Configuration();
    ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    Lock lock;                      // held while the configuration is saved
    // The lists own their items; an item taken out with removeAt belongs to
    // whoever removed it, who keeps it alive while references may point to it.
    LockedArray providers;          // owned Provider*, in file order
    LockedArray mailboxes;          // owned Mailbox*, in file order
    LockedArray signatures;         // owned Signature*, in file order
    Signature* defaultMailSignature = nullptr;
    Signature* defaultNewsSignature = nullptr;
    Provider* defaultMailProvider = nullptr;
    Provider* defaultNewsProvider = nullptr;
    Mailbox* mainFolder = nullptr;
    Mailbox* sentFolder = nullptr;
    Mailbox* outboxFolder = nullptr;
    Mailbox* trashFolder = nullptr;
    int32_t mailBeeps = kDefaultBeeps;
    int32_t newsBeeps = kDefaultBeeps;
    int32_t chatBeeps = kDefaultBeeps;
    bool runOnMail = false;
    bool runOnNews = false;
    bool runOnChat = false;
    bool updateAllAtStart = true;
    String mailRunFile;
    String newsRunFile;
    String chatRunFile;
    ChatSettings chat;
    WindowPlacement windowPlacement;
    bool customFont = false;
    LogFont font;
    int32_t loadedVersion = 0;      // version of the file last read; 21 after a save
    uint32_t scrambleKey;           // key of the password scrambler, see ScrambleKey.h

    // Typed views of the lists (null outside 0..count-1).
    int32_t providerCount() const { return providers.count(); }
    int32_t mailboxCount() const { return mailboxes.count(); }
    int32_t signatureCount() const { return signatures.count(); }
    Provider* provider(int32_t i) const { return providers.get<Provider>(i); }
    Mailbox* mailbox(int32_t i) const { return mailboxes.get<Mailbox>(i); }
    Signature* signature(int32_t i) const { return signatures.get<Signature>(i); }

    // Append and take ownership; false (item deleted) when memory runs out.
    bool addProvider(Provider* item);
    bool addMailbox(Mailbox* item);
    bool addSignature(Signature* item);
    // Deletes every item and clears every reference; the options stay.
    void clearLists();

    Provider* findProvider(std::string_view name) const;
    Mailbox* findMailbox(std::string_view name) const;
    Mailbox* findMailboxByUser(std::string_view user) const;
    Signature* findSignature(std::string_view alias) const;
    Signature* findSignatureByEmail(std::string_view address) const;

    // The name shown for a sender or recipient text such as a From value:
    // the alias of our own identity with that address, else the name part.
    String senderDisplayName(const String& text) const;

    // Kesto.cfg. The load reports a damaged file with the message box
    // "Configurazione: " + reason + "." and leaves the file as it is; an older
    // file is first copied to path + "." + its version. The save replaces the
    // file atomically (owner-only) and leaves the old one untouched on failure.
    bool loadConfiguration(const String& path);
    bool writeConfiguration(const String& path);
    // The reason of the last failed load ("" after a successful one).
    const String& loadError() const { return loadError_; }

private:
    String loadError_;
};
