// The listing and numbering of message files in a folder directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <vector>
#include "mail/FolderDirectory.h"
#include "platform/SystemError.h"
#include "tests/support/TempDir.h"

namespace {

// Checks how message files in a real temporary directory are listed, numbered, created and
// removed. Entries are addressed by position from 1 in the last listing, which is a snapshot:
// removing a file leaves the positions alone until the next list, while newMessageFile appends an
// entry. New numbers follow the highest one the object knows, and names taken on disk in the
// meantime are passed over. Most failures come back as errno values, with their text in errorText.
void touch(const std::string& path, const std::string& content = "Subject: x\r\n\r\n") {
    std::ofstream(path, std::ios::binary) << content;
}

// The closing slash is part of the folder path: pathOf is expected to equal this string followed
// directly by the file name.
String folderPath(const TempDir& dir) { return String(dir.path() + "/"); }

std::vector<std::string> names(FolderDirectory& directory) {
    std::vector<std::string> result;
    for (int32_t n = 1; n <= directory.count(); ++n)
        result.push_back(directory.nameOf(n).str());
    return result;
}

using Names = std::vector<std::string>;

TEST(FolderDirectory, ListsByNumberInEitherOrderAndNewFileIsLast) {
    for (bool ascending : {true, false}) {
        TempDir dir;
        for (const char* name : {"3.eml", "10.eml", "7.eml", "readme.txt", "8.EML.bak"})
            touch(dir.file(name));
        ::mkdir(dir.file("5.eml").c_str(), 0700);   // a directory is not a message
        FolderDirectory directory;
        ASSERT_EQ(directory.list(folderPath(dir), ascending), 0);
        // The order is by number, since by text 10.eml would come before 3.eml. readme.txt and
        // 8.EML.bak are left out because their names do not end in .eml.
        EXPECT_EQ(names(directory), ascending ? Names({"3.eml", "7.eml", "10.eml"})
                                              : Names({"10.eml", "7.eml", "3.eml"}));
        EXPECT_EQ(directory.lowestNumber(), 3);
        EXPECT_EQ(directory.highestNumber(), 10);
        int32_t index = 0;
        ASSERT_FALSE(directory.newMessageFile(index));
        // The new entry takes the position after the three listed ones in descending order too,
        // although its number is the highest.
        EXPECT_EQ(index, 4);
        EXPECT_EQ(directory.nameOf(4), "11.eml");
        EXPECT_EQ(directory.pathOf(4), folderPath(dir) + "11.eml");
        EXPECT_EQ(directory.sizeOf(4), 0);
        // Only its hidden side file exists until a writer completes it.
        EXPECT_EQ(::access(dir.file("11.eml").c_str(), F_OK), -1);
        EXPECT_EQ(::access(dir.file(".11.eml.new").c_str(), F_OK), 0);
    }
}

TEST(FolderDirectory, NamesWithoutLeadingDigitsAndOddCase) {
    TempDir dir;
    touch(dir.file("notes.eml"));
    touch(dir.file("12abc.EML"));
    FolderDirectory directory;
    ASSERT_EQ(directory.list(folderPath(dir), true), 0);
    // The extension matches in either case, and the number is read from the leading digits only. A
    // name without any counts as 0 and so comes first.
    EXPECT_EQ(names(directory), Names({"notes.eml", "12abc.EML"}));
    EXPECT_EQ(directory.numberOf(1), 0);
    EXPECT_EQ(directory.numberOf(2), 12);
}

// A number too big to count on is listed by name and left out of the
// numbering: new files still get made after it.
TEST(FolderDirectory, AHugeNumberDoesNotStopNewFiles) {
    TempDir dir;
    touch(dir.file("99999999999.eml"));
    // This is the largest int32_t, so one more than it would overflow.
    touch(dir.file("2147483647.eml"));
    touch(dir.file("4.eml"));
    FolderDirectory directory;
    ASSERT_EQ(directory.list(folderPath(dir), true), 0);
    EXPECT_EQ(directory.count(), 3);
    // All three files are listed, but 4 is the only number that counts, so the next file is 5.eml.
    EXPECT_EQ(directory.highestNumber(), 4);
    int32_t index = 0;
    ASSERT_FALSE(directory.newMessageFile(index));
    EXPECT_EQ(directory.nameOf(index), "5.eml");
}

TEST(FolderDirectory, NewFileSkipsANameTakenByAnotherWriter) {
    TempDir dir;
    touch(dir.file("10.eml"));
    FolderDirectory mine, theirs;
    ASSERT_EQ(mine.list(folderPath(dir), true), 0);
    // Both objects list before either creates a file, so both take 10 as the highest number.
    ASSERT_EQ(theirs.list(folderPath(dir), true), 0);
    int32_t index = 0;
    ASSERT_FALSE(theirs.newMessageFile(index));   // takes 11.eml behind my back
    touch(dir.file("12.eml"), "already here");    // and someone else 12.eml
    // 11 is held only by the side file .11.eml.new and 12 by a finished file. Both must count as
    // taken, which leads to 13.
    ASSERT_FALSE(mine.newMessageFile(index));
    EXPECT_EQ(mine.nameOf(index), "13.eml");
    std::ifstream kept(dir.file("12.eml"));
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    // The unchanged content shows that trying number 12 neither emptied nor replaced the existing
    // file.
    EXPECT_EQ(content, "already here");
}

TEST(FolderDirectory, NumbersAfterDeletions) {
    // Each character of order is a position to remove, equal to the file's number because 1, 2 and
    // 3 are listed ascending. Removing 2 leaves 3 as the highest, so the gap is not filled and 4
    // comes next; removing 1 and 3 leaves 2, so 3 comes next.
    struct Case { const char* order; int next; };
    // Deleting every file in either order starts again at 1.eml; deleting only
    // the highest gives its number back.
    for (Case c : {Case{"123", 1}, Case{"321", 1}, Case{"3", 3}, Case{"2", 4}, Case{"13", 3}}) {
        SCOPED_TRACE(c.order);
        TempDir dir;
        for (const char* name : {"1.eml", "2.eml", "3.eml"})
            touch(dir.file(name));
        FolderDirectory directory;
        ASSERT_EQ(directory.list(folderPath(dir), true), 0);
        // The positions must not shift after a removal, otherwise "123" would ask for a third
        // entry in a list of one.
        for (const char* p = c.order; *p; ++p)
            ASSERT_EQ(directory.remove(*p - '0'), 0);
        EXPECT_EQ(directory.count(), 3);   // the listing changes only with the next list
        int32_t index = 0;
        ASSERT_FALSE(directory.newMessageFile(index));
        EXPECT_EQ(directory.nameOf(index), std::to_string(c.next) + ".eml");
    }
}

TEST(FolderDirectory, ListingNeverLowersHighest) {
    TempDir dir;
    touch(dir.file("4.eml"));
    touch(dir.file("9.eml"));
    FolderDirectory directory;
    ASSERT_EQ(directory.list(folderPath(dir), true), 0);
    ::unlink(dir.file("9.eml").c_str());   // removed by someone else
    ASSERT_EQ(directory.list(folderPath(dir), true), 0);
    // The same object keeps its highest number across listings, so a file deleted from outside
    // does not free its number here, while the object's own remove does.
    EXPECT_EQ(directory.highestNumber(), 9);
    int32_t index = 0;
    ASSERT_FALSE(directory.newMessageFile(index));
    EXPECT_EQ(directory.nameOf(index), "10.eml");
}

TEST(FolderDirectory, CreateMakesAMissingDirectoryAndReportsAnExistingOne) {
    TempDir dir;
    String path = String(dir.path() + "/Posta/");
    FolderDirectory directory;
    EXPECT_EQ(directory.list(path, true), ENOENT);
    EXPECT_EQ(directory.errorText(), systemErrorText(ENOENT));
    EXPECT_EQ(directory.create(path, true), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir.path() + "/Posta").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    touch(dir.file("Posta/1.eml"));
    EXPECT_EQ(directory.create(path, true), FolderDirectory::kAlreadyThere);
    // create on an existing directory only reports it; the message inside shows up after a
    // separate list.
    EXPECT_EQ(directory.count(), 0);
    EXPECT_EQ(directory.list(path, true), 0);
    EXPECT_EQ(directory.count(), 1);
}

TEST(FolderDirectory, AFolderDirectoryIsRemovedOnlyWhenEmpty) {
    TempDir dir;
    ::mkdir(dir.file("Vecchia").c_str(), 0700);
    touch(dir.file("Vecchia/1.eml"));
    // The refusal comes back as an errno value, and the message inside must survive the attempt.
    EXPECT_EQ(removeEmptyFolderDirectory(String(dir.file("Vecchia/"))), ENOTEMPTY);
    EXPECT_EQ(::access(dir.file("Vecchia/1.eml").c_str(), F_OK), 0);
    ::unlink(dir.file("Vecchia/1.eml").c_str());
    EXPECT_EQ(removeEmptyFolderDirectory(String(dir.file("Vecchia/"))), 0);
    EXPECT_NE(::access(dir.file("Vecchia").c_str(), F_OK), 0);
}

TEST(FolderDirectory, ErrorsAndOutOfRange) {
    TempDir dir;
    FolderDirectory directory;
    // Before any failure there is no system error to describe, so a fixed text is given.
    EXPECT_EQ(directory.errorText(), "Errore sconosciuto.");
    ASSERT_EQ(directory.list(folderPath(dir), false), 0);
    EXPECT_EQ(directory.count(), 0);
    EXPECT_EQ(directory.pathOf(1), "");
    EXPECT_EQ(directory.sizeOf(1), 0);
    // Unlike list and create, remove answers 1 and not an errno value, both for a position outside
    // the listing and for a file already gone. The system's reason for the latter is read through
    // errorText.
    EXPECT_EQ(directory.remove(1), 1);
    touch(dir.file("2.eml"), "12345");
    ASSERT_EQ(directory.list(folderPath(dir), false), 0);
    EXPECT_EQ(directory.sizeOf(1), 5);
    ::unlink(dir.file("2.eml").c_str());
    EXPECT_EQ(directory.remove(1), 1);
    EXPECT_EQ(directory.errorText(), systemErrorText(ENOENT));
    EXPECT_NE(directory.errorText(), "Errore sconosciuto.");
}

}  // namespace
