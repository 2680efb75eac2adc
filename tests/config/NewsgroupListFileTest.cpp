/*
 * Checks the newsgroup list file against bytes built by hand, so that save and load are each held
 * to the layout and not merely to each other. Damaged variants of those bytes must give a specific
 * error text and keep the names read before the damage, and a failed save must leave the earlier
 * file alone. The last test covers which item names are accepted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "ConfigBytes.h"
#include "config/ItemName.h"
#include "config/NewsgroupList.h"
#include "tests/support/TempDir.h"

namespace {

// count is what the header claims and written is how many names really follow, so listFile("1",
// 25, 10) promises 25 groups and ends after 10. The seven date fields run from year to
// milliseconds.
Bytes listFile(const char* version, int32_t count, int written) {
    Bytes b;
    b.str("Ostravelia.Kesto.Configuration.Newsgroup.List").str(version);
    for (int32_t field : {2026, 12, 22, 9, 30, 15, 250}) b.i32(field);
    b.i32(count);
    for (int i = 0; i < written; ++i) b.str("it.gruppo." + std::to_string(i));
    return b;
}

}  // namespace

TEST(NewsgroupListFile, SaveWritesTheLayoutByteForByteAndLoadReadsItBack) {
    TempDir dir;
    NewsgroupList list;
    for (int i = 0; i < 3; ++i) list.names.push_back("it.gruppo." + std::to_string(i));
    list.downloadDate.year = 2026;
    list.downloadDate.month = 12;
    list.downloadDate.day = 22;
    list.downloadDate.hour = 9;
    list.downloadDate.minute = 30;
    list.downloadDate.second = 15;
    list.downloadDate.milliseconds = 250;
    const std::string path = dir.file("Kesto.provider.it.ngl");
    ASSERT_TRUE(list.save(path));
    EXPECT_EQ(readFile(path), listFile("1", 3, 3).data());

    NewsgroupList again;
    String error;
    ASSERT_TRUE(again.load(path, error));
    EXPECT_EQ(again.names, list.names);
    EXPECT_EQ(again.downloadDate.minute, 30);
    EXPECT_EQ(again.downloadDate.milliseconds, 250);
}

TEST(NewsgroupListFile, DamagedFilesGiveTheirReasonAndKeepWhatWasRead) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
        size_t names;
    };
    // The cuts below count bytes: 4 + 45 for the length and text of the magic, 4 + 1 for the
    // version, then the date as seven fields of 4. Keeping 12 date bytes stops after the day;
    // keeping all 28 stops just before the count.
    const std::string whole = listFile("1", 25, 25).data();
    const Case cases[] = {
        {"empty file", "", "intestazione assente", 0},
        {"another magic", Bytes().str("Ostravelia.Kesto.Configuration").data(), "intestazione sconosciuta.", 0},
        {"version 2", listFile("2", 25, 25).data(), "versione sconosciuta", 0},
        {"no version", Bytes().str("Ostravelia.Kesto.Configuration.Newsgroup.List").data(), "versione sconosciuta", 0},
        {"date cut", whole.substr(0, 4 + 45 + 4 + 1 + 12), "data di scaricamento non disponibile", 0},
        {"no count", whole.substr(0, 4 + 45 + 4 + 1 + 28), "numero di gruppi non disponibile", 0},
        {"cut after 10 of 25", listFile("1", 25, 10).data(), "letti 10 gruppi anziche' 25", 10},
        {"a name cut in its middle", listFile("1", 25, 11).data().substr(0, listFile("1", 25, 11).size() - 3),
         "letti 10 gruppi anziche' 25", 10},
    };
    TempDir dir;
    const std::string path = dir.file("Kesto.x.ngl");
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        NewsgroupList list;
        String error;
        EXPECT_FALSE(list.load(path, error)) << c.what;
        EXPECT_EQ(error.str(), c.error) << c.what;
        EXPECT_EQ(list.names.size(), c.names) << c.what;
    }
    // A file that does not exist is no error: load succeeds with an empty list and a date in 1980.
    NewsgroupList missing;
    String error;
    EXPECT_TRUE(missing.load(dir.file("Kesto.nessuno.ngl"), error));
    EXPECT_TRUE(missing.names.empty());
    EXPECT_EQ(missing.downloadDate.year, 1980);
}

TEST(NewsgroupListFile, AFailedSaveKeepsTheOldList) {
    TempDir dir;
    const std::string path = dir.file("Kesto.x.ngl");
    NewsgroupList old;
    old.names = {"it.vecchio"};
    ASSERT_TRUE(old.save(path));
    const std::string before = readFile(path);
    NewsgroupList bad;
    bad.names = {String(std::string(70000, 'x'))};   // longer than a reader accepts
    EXPECT_FALSE(bad.save(path));
    ::chmod(dir.path().c_str(), 0500);                // nothing can be created beside it
    NewsgroupList fine;
    fine.names = {"it.nuovo"};
    // The result is kept and checked later, so that the directory is writable again before any
    // check runs and the temporary files can be removed.
    const bool saved = fine.save(path);
    ::chmod(dir.path().c_str(), 0700);
    // Root is not held back by directory permissions, so the save may succeed there and its
    // failure is demanded only from other users.
    if (geteuid() != 0) {
        EXPECT_FALSE(saved);
    }
    if (!saved) {
        EXPECT_EQ(readFile(path), before);
    }
}

TEST(ItemName, NamesThatWouldLeaveTheirDirectoryAreRefused) {
    for (const char* bad : {"", ".", "..", "a/b", "/", "a\tb", "a\x7f"})
        EXPECT_EQ(isUsableItemName(bad), *bad == 0) << bad;
    // The explicit length keeps the embedded zero byte in view; as a plain C string this would be
    // just "a".
    EXPECT_FALSE(isUsableItemName(std::string_view("a\0b", 3)));
    for (const char* good : {"Posta", "provider.it", "...", ".nascosta", "a\\b", "Citt\xe0"})
        EXPECT_TRUE(isUsableItemName(good)) << good;
}
