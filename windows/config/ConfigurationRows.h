#pragma once
// What a row of the configuration window shows for a provider or a mailbox:
// the name with its role, the provider column, the image, and the order of
// the kinds when sorting by name. Pure functions of the configuration, so
// the rules can be checked without a window.

#include "base/String.h"

class Configuration;
class Mailbox;
class Provider;

namespace ConfigurationRow {

// Images of the small image list 529.
enum Image {
    ProviderImage = 0,
    PopImage = 1,
    NewsImage = 2,
    FolderImage = 3,
    OutboxImage = 4,
    SentImage = 5,
    DownloadsImage = 6,
    PopDownloadingImage = 7,
    NewsDownloadingImage = 8,
    MainFolderImage = 9,
    SortUpImage = 10,
    SortDownImage = 11,
    TrashImage = 16,
};

// Kind ranks: providers first, then POP3 mailboxes, folders, newsgroups.
enum Rank { ProviderRank = 0, PopRank = 10, FolderRank = 20, NewsRank = 60, NoItemRank = 10000 };

String providerName(const Configuration& c, const Provider& p);   // column 0
String mailboxName(const Configuration& c, const Mailbox& m);     // column 0
String mailboxProvider(const Mailbox& m);                         // column 1
int mailboxImage(const Configuration& c, const Mailbox& m);
int mailboxRank(const Mailbox& m);

// Column 0: by rank, then by text ignoring case. Column 1: by text ignoring
// case, then the column-0 rule.
int compare(int column, int rankA, const String& nameA, const String& providerA, int rankB, const String& nameB,
            const String& providerB);

}  // namespace ConfigurationRow
