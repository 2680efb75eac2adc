// Creating and rewriting message files in a folder.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include "mail/FolderDirectory.h"
#include "mail/FolderWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Follows message files from opening to the state left on disk. A FolderWriter is told its root
// and folder by setUp, hands out a LineStream from createMessage or openMessage, and then either
// close puts the text in place or discard, or its destruction, drops it. The stream is used only
// between those two steps. Results are judged from outside the writer, by reading the file back or
// by looking at the directory.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(FolderWriter, CreatesNumberedFilesAndRewritesOne) {
    TempDir root;
    ::mkdir(root.file("Bozze").c_str(), 0700);
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the writer looks at the folder.
    std::ofstream(root.file("Bozze/41.eml")) << "old";
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "Bozze");
    LineStream* out = nullptr;
    ASSERT_EQ(writer.createMessage(out), 0);
    ASSERT_NE(out, nullptr);
    // The path is already the final one while the message is still being written.
    EXPECT_EQ(writer.path(), String(root.file("Bozze/42.eml")));
    // A line this long must come out in one piece, with a single CRLF after it.
    std::string longLine(100000, 'x');
    ASSERT_TRUE(out->writeLine("Subject: hello"));
    ASSERT_TRUE(out->writeLine(""));
    ASSERT_TRUE(out->writeLine(longLine));
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(slurp(root.file("Bozze/42.eml")), "Subject: hello\r\n\r\n" + longLine + "\r\n");

    // The same writer serves again after close and sets the stream pointer anew. The rewrite
    // replaces the whole file, so nothing of "old" is left.
    ASSERT_EQ(writer.openMessage("41.eml", out), 0);
    ASSERT_TRUE(out->writeLine("new"));
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(slurp(root.file("Bozze/41.eml")), "new\r\n");
}

TEST(FolderWriter, MissingFolderAndMissingFileFail) {
    TempDir root;
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "Nessuna");
    LineStream* out = nullptr;
    EXPECT_EQ(writer.createMessage(out), ENOENT);
    // setUp does not report the missing folder; the first createMessage does, and it leaves the
    // pointer null.
    EXPECT_EQ(out, nullptr);
    ::mkdir(root.file("Nessuna").c_str(), 0700);
    // The folder now exists and the writer finds it without another setUp. Opening is for existing
    // messages only, so 7.eml is not created as a side effect.
    EXPECT_EQ(writer.openMessage("7.eml", out), ENOENT);
    EXPECT_EQ(::access(root.file("Nessuna/7.eml").c_str(), F_OK), -1);
}

TEST(FolderWriter, DiscardRemovesTheFileItCreated) {
    TempDir root;
    ::mkdir(root.file("F").c_str(), 0700);
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "F");
    LineStream* out = nullptr;
    ASSERT_EQ(writer.createMessage(out), 0);
    out->writeLine("Subject: half");
    writer.discard();
    FolderDirectory directory;
    ASSERT_EQ(directory.list(String(root.path() + "/F/"), true), 0);
    // The message was never closed, so its number must not appear as a file in the listing.
    EXPECT_EQ(directory.count(), 0);
}

// A rewrite that stops half-way (full disk, a failed save) must leave the
// stored message as it was; the new text replaces it only once complete.
TEST(FolderWriter, ARewriteThatFailsKeepsTheOldMessage) {
    TempDir root;
    ::mkdir(root.file("Bozze").c_str(), 0700);
    std::ofstream(root.file("Bozze/5.eml")) << "Subject: vecchio\r\n\r\ntesto\r\n";
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "Bozze");
    LineStream* out = nullptr;
    ASSERT_EQ(writer.openMessage("5.eml", out), 0);
    EXPECT_EQ(writer.path(), String(root.file("Bozze/5.eml")));
    out->writeLine("Subject: nuo");
    // The path named 5.eml all along, yet the partial line never reached that file.
    writer.discard();
    EXPECT_EQ(slurp(root.file("Bozze/5.eml")), "Subject: vecchio\r\n\r\ntesto\r\n");
    FolderDirectory directory;
    ASSERT_EQ(directory.list(String(root.path() + "/Bozze/"), true), 0);
    EXPECT_EQ(directory.count(), 1);
    {
        // The inner block ends this writer's life with the message still open, which must have the
        // same effect as discard.
        FolderWriter dropped;   // a writer dropped without close
        dropped.setUp(String(root.path() + "/"), "Bozze");
        ASSERT_EQ(dropped.openMessage("5.eml", out), 0);
        out->writeLine("Subject: nuovo");
    }
    EXPECT_EQ(slurp(root.file("Bozze/5.eml")), "Subject: vecchio\r\n\r\ntesto\r\n");
    // Raw directory entries are counted because the folder listing takes only names ending in .eml
    // and would pass over a leftover side file. Exactly 5.eml may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.file("Bozze")),
                            std::filesystem::directory_iterator()), 1);
}

// Create, delete from outside, create: the freed number is given again
// however quickly it happens (a coarse-clock file system stamps a deletion
// in the same tick with the same directory time).
TEST(FolderWriter, ANumberFreedFromOutsideIsGivenAgainAtOnce) {
    TempDir root;
    ::mkdir(root.file("Uscita").c_str(), 0700);
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "Uscita");
    // Every round starts with an empty folder, so the number has to be 1 each time; a writer that
    // relied on its memory of the previous round would give 2. A FolderDirectory listed twice
    // behaves differently, as it keeps its highest number.
    for (int round = 0; round < 200; ++round) {
        LineStream* out = nullptr;
        ASSERT_EQ(writer.createMessage(out), 0);
        ASSERT_TRUE(out->writeLine("x"));
        ASSERT_EQ(writer.closeUnsynced(), 0);
        // The path stays readable after closing, and it is checked before the file is deleted for
        // the next round.
        ASSERT_EQ(writer.path(), String(root.file("Uscita/1.eml"))) << "round " << round;
        ::unlink(root.file("Uscita/1.eml").c_str());
    }
}

TEST(FolderWriter, NumbersFollowFilesAddedByOthers) {
    TempDir root;
    ::mkdir(root.file("F").c_str(), 0700);
    FolderWriter writer;
    writer.setUp(String(root.path() + "/"), "F");
    LineStream* out = nullptr;
    // The second number builds on the first file, which is closed before the next one is created.
    for (const char* expected : {"1.eml", "2.eml"}) {
        ASSERT_EQ(writer.createMessage(out), 0);
        EXPECT_EQ(writer.path(), String(root.file(std::string("F/") + expected)));
        ASSERT_EQ(writer.close(), 0);
    }
    // Another program adds a file: the folder is listed again, and the new
    // message still sorts after every other one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::ofstream(root.file("F/50.eml")) << "Subject: altrui\r\n\r\n";
    ASSERT_EQ(writer.createMessage(out), 0);
    // The number is one past the highest on disk, 50, and not 3, which the writer's own two files
    // would suggest.
    EXPECT_EQ(writer.path(), String(root.file("F/51.eml")));
    ASSERT_EQ(writer.close(), 0);
}

}  // namespace
