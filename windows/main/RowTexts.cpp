/*
 * Turns a mailbox's kind, its role in the configuration and its two counts into what its row shows
 * and how it sorts. The functions keep no state. Roles are told by comparing addresses, so the
 * mailbox passed must be the configuration's own object, not a copy.
 */
#include "windows/main/RowTexts.h"

#include "config/Configuration.h"

int rowIcon(const Mailbox& m, const Configuration& config) {
    if (m.isPop()) return m.downloadToFolder ? RowIcon::PopDownloading : RowIcon::Pop;
    if (m.isNntp()) return m.downloadToFolder ? RowIcon::NewsDownloading : RowIcon::News;
    // Roles come before receivesDownloads: a main folder that also receives downloads keeps its
    // own icon.
    if (&m == config.outboxFolder) return RowIcon::Outbox;
    if (&m == config.sentFolder) return RowIcon::Sent;
    if (&m == config.mainFolder) return RowIcon::MainFolder;
    if (&m == config.trashFolder) return RowIcon::Trash;
    return m.receivesDownloads ? RowIcon::DownloadFolder : RowIcon::Folder;
}

// With b = 12, c = 3 gives "12 (3)" and c = 0 gives "12"; before the first check, c = 3 gives
// "(3)".
String countsText(int32_t b, int32_t c) {
    if (b != Mailbox::kNoCheckYet) {
        if (c < 1) return String::fromInt(b);
        return String::fromInt(b) + " (" + String::fromInt(c).view() + ")";
    }
    if (c > 0) return "(" + String::fromInt(c) + ")";
    return String();
}

String stateText(const Mailbox& m, const Configuration& config) {
    const int32_t b = m.lastTotal;
    int32_t c = m.newCount();
    if (m.isPop()) {
        if (c > 0) return String::fromInt(c) + " da leggere";
        // Without automatic checks a POP mailbox does not show its total here.
        if (b > 0 && m.checkInterval > 0) return String::fromInt(b) + " presenti";
        return String();
    }
    if (m.isNntp()) return c > 0 ? String::fromInt(c) + " da leggere" : String();
    if (&m == config.outboxFolder) return b > 0 ? String::fromInt(b) + " da inviare" : String();
    // A folder that is never counted has no new messages to speak of.
    if (m.checkInterval == 0) c = -1;
    if (c > 0) return String::fromInt(c) + " da leggere";
    if (b > 0) return String::fromInt(b) + " presenti";
    return String();
}

int sortRank(const Mailbox* m, const Configuration& config) {
    if (!m) return 10000;
    if (m->isPop()) return 100;
    if (m->isNntp()) return 300;
    if (m == config.mainFolder) return 200;
    if (m == config.outboxFolder) return 220;
    if (m == config.sentFolder) return 240;
    if (m == config.trashFolder) return 250;
    return m->receivesDownloads ? 210 : 230;
}
