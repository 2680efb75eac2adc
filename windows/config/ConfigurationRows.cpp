/*
 * Derives the text, image and sort rank of a row from a provider or mailbox and from the
 * configuration's role pointers. Roles are matched by address and not by name, so callers must
 * pass the very object the configuration holds; a copy would show no role.
 */
#include "windows/config/ConfigurationRows.h"

#include "config/Configuration.h"

namespace ConfigurationRow {

String providerName(const Configuration& c, const Provider& p) {
    const bool mail = c.defaultMailProvider == &p, news = c.defaultNewsProvider == &p;
    if (mail && news) return p.name + " (principale posta e news)";
    if (mail) return p.name + " (principale posta)";
    if (news) return p.name + " (principale news)";
    return p.name;
}

// The first match wins: a main folder that also receives downloads shows only " (principale)".
String mailboxName(const Configuration& c, const Mailbox& m) {
    if (c.mainFolder == &m) return m.name + " (principale)";
    if (m.isFolder() && m.receivesDownloads) return m.name + " (posta ricevuta)";
    if (c.sentFolder == &m) return m.name + " (posta inviata)";
    if (c.outboxFolder == &m) return m.name + " (posta in uscita)";
    if (c.trashFolder == &m) return m.name + " (cestino)";
    return m.name;
}

String mailboxProvider(const Mailbox& m) {
    if (m.isFolder() || !m.provider) return String();
    return m.provider->name;
}

// The order differs from mailboxName(): a sent folder that also receives downloads gets the sent
// image but the text " (posta ricevuta)".
int mailboxImage(const Configuration& c, const Mailbox& m) {
    if (m.isPop()) return m.downloadToFolder ? PopDownloadingImage : PopImage;
    if (m.isNntp()) return m.downloadToFolder ? NewsDownloadingImage : NewsImage;
    if (c.outboxFolder == &m) return OutboxImage;
    if (c.sentFolder == &m) return SentImage;
    if (c.mainFolder == &m) return MainFolderImage;
    if (m.receivesDownloads) return DownloadsImage;
    if (c.trashFolder == &m) return TrashImage;
    return FolderImage;
}

int mailboxRank(const Mailbox& m) {
    if (m.isPop()) return PopRank;
    if (m.isNntp()) return NewsRank;
    return FolderRank;
}

int compare(int column, int rankA, const String& nameA, const String& providerA, int rankB, const String& nameB,
            const String& providerB) {
    // Rows with the same provider text fall through to the rank, so in ascending order a provider
    // (0) stands above its POP3 mailboxes (10) and newsgroups (60).
    if (column == 1) {
        int c = compareIgnoreCase(providerA.view(), providerB.view());
        if (c != 0) return c;
    }
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    return compareIgnoreCase(nameA.view(), nameB.view());
}

}  // namespace ConfigurationRow
