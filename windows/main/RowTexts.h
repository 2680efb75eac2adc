#pragma once
// What a row of the main list shows for one mailbox: the icon of its kind,
// the counts ("N.") and the state ("Stato") made from its last total and new
// count, and the rank by which "Casella" sorts the kinds.

#include <cstdint>
#include "base/String.h"

class Configuration;
class Mailbox;

// Index into the row icons (bitmap 529).
namespace RowIcon {
constexpr int Pop = 1;
constexpr int News = 2;
constexpr int Folder = 3;
constexpr int Outbox = 4;
constexpr int Sent = 5;
constexpr int DownloadFolder = 6;
constexpr int PopDownloading = 7;
constexpr int NewsDownloading = 8;
constexpr int MainFolder = 9;
constexpr int Trash = 16;
}

int rowIcon(const Mailbox& mailbox, const Configuration& config);
// "12", "12 (3)", "(3)" or "".
String countsText(int32_t lastTotal, int32_t newCount);
// "3 da leggere", "12 presenti", "2 da inviare" or "".
String stateText(const Mailbox& mailbox, const Configuration& config);
// POP3 100, main folder 200, download folders 210, outbox 220, other folders
// 230, sent 240, trash 250, newsgroups 300; no mailbox 10000.
int sortRank(const Mailbox* mailbox, const Configuration& config);
