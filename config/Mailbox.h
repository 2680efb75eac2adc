#pragma once
// One record type for the three kinds of mailbox: a POP3 mailbox, a newsgroup
// subscription and a local folder, told apart by the kind tag.

#include <cstdint>
#include <string_view>
#include "base/String.h"

class Provider;

namespace MailboxKind {
constexpr std::string_view Pop = "mb_pop";
constexpr std::string_view Nntp = "mb_nntp";
constexpr std::string_view Folder = "mb_folder";
}

class Mailbox {
public:
    static constexpr int32_t kNoCheckYet = -1;
    // What a POP3 mailbox of a file older than the size limit downloads at most.
    static constexpr int32_t kOldPopMaxMessageSize = 65536;

    String name;                    // unique among all mailboxes; a folder's directory name
    String kind;                    // "mb_pop", "mb_nntp" or "mb_folder"
    Provider* provider = nullptr;   // the POP3 or NNTP server's provider; null for folders
    int32_t checkInterval = 0;      // seconds, 0 = never
    String user;                    // POP3 user, or the newsgroup's name
    String password;                // POP3 password: clear in memory, scrambled in the file
    int32_t lastTotal = kNoCheckYet;
    bool includeInUpdateAll = false;
    bool active = true;
    bool downloadToFolder = false;
    bool deleteFromServer = false;
    String destinationFolder;       // name of the folder receiving downloads
    bool receivesDownloads = false; // a folder that may be a destination
    int32_t maxMessageSize = 0;     // bytes, 0 = no limit

    bool isPop() const { return kind.equals(MailboxKind::Pop); }
    bool isNntp() const { return kind.equals(MailboxKind::Nntp); }
    bool isFolder() const { return kind.equals(MailboxKind::Folder); }

    int32_t newCount() const { return newCount_; }
    // A negative count stores 0.
    void setNewCount(int32_t count) { newCount_ = count < 0 ? 0 : count; }

    // The dialog shows the interval in whole minutes, rounded up, and the size in KB.
    int32_t checkIntervalMinutes() const;
    int32_t maxMessageSizeKb() const { return maxMessageSize / 1024; }

    // Each sets the kind and every member, and resets lastTotal to -1 and the new count to 0.
    void setPop(const String& name, Provider* provider, int32_t checkInterval, const String& user,
                const String& password, bool includeInUpdateAll, bool active, bool downloadToFolder,
                bool deleteFromServer, const String& destinationFolder, int32_t maxMessageSize);
    void setNntp(const String& name, Provider* provider, int32_t checkInterval, const String& group,
                 bool includeInUpdateAll, bool active, bool downloadToFolder, bool deleteFromServer,
                 const String& destinationFolder);
    void setFolder(const String& name, bool receivesDownloads);

    // The state of a mailbox the user has just created in the configuration window.
    void startNewPop();
    void startNewNntp();

private:
    int32_t newCount_ = 0;
};
