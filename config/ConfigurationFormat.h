#pragma once
// Constants of the Kesto.cfg layout shared by its reader and its writer.

#include <cstdint>
#include <string_view>

namespace ConfigurationFormat {
constexpr std::string_view kMagic = "Ostravelia.Kesto.Configuration";
constexpr int32_t kVersion = 21;
constexpr int kFaceNameMax = 31;     // characters of the font's face name
constexpr unsigned kPermissions = 0600;  // the file holds the users' passwords

// Sections and record fields, by the first version that has them.
constexpr int32_t kMailboxCountsFrom = 3;
constexpr int32_t kNewsSignatureFrom = 4;
constexpr int32_t kMailProviderFrom = 2;
constexpr int32_t kChatFrom = 5;
constexpr int32_t kMoreBeepsFrom = 6;
constexpr int32_t kServerLoginFrom = 7;
constexpr int32_t kRunFilesFrom = 8;
constexpr int32_t kMainAndSentFolderFrom = 10;
constexpr int32_t kPlacementFrom = 11;
constexpr int32_t kMailboxFlagsFrom = 12;
constexpr int32_t kUpdateAllFrom = 13;
constexpr int32_t kOutboxFolderFrom = 14;
constexpr int32_t kNewsProviderFrom = 15;
constexpr int32_t kReceivedFolderOnly = 16;
constexpr int32_t kDownloadToFolderFrom = 16;
constexpr int32_t kDestinationFrom = 17;
constexpr int32_t kSignatureTextFrom = 18;
constexpr int32_t kFontFrom = 19;
constexpr int32_t kTrashFolderFrom = 20;
constexpr int32_t kMaxMessageSizeFrom = 21;
}  // namespace ConfigurationFormat
