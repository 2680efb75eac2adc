#include "base/FileStream.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

#include "base/DirectoryLock.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace {
void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
std::string readRaw(const std::string& path) {
    String s;
    readWholeFile(path.c_str(), s);
    return s.str();
}
}  // namespace

// Lines of every length around the read-ahead size, with CR LF straddling
// every possible boundary, and one line of several megabytes.
TEST(FileStream, LinesOfAnyLengthArriveWhole) {
    TempDir dir;
    std::vector<std::string> lines;
    std::string bytes;
    std::mt19937 rng(7);
    for (size_t len : {65534u, 65535u, 65536u, 65537u, 0u, 1u, 131071u, 3u * 1024 * 1024}) {
        std::string line(len, 'x');
        for (auto& c : line) c = static_cast<char>('a' + rng() % 26);
        if (len > 10) line[len / 2] = '\r';  // a lone CR inside stays
        lines.push_back(line);
        bytes += line + "\r\n";
    }
    writeRaw(dir.file("long"), bytes);
    FileStream f;
    ASSERT_TRUE(f.open(dir.file("long").c_str(), FileStream::ReadShared));
    for (auto& expected : lines) {
        String line;
        ASSERT_TRUE(f.readLine(line));
        ASSERT_EQ(line.str(), expected);
    }
    EXPECT_TRUE(f.atEnd());
}

TEST(FileStream, TypedRecordsAndShortFiles) {
    TempDir dir;
    FileStream w;
    ASSERT_TRUE(w.create(dir.file("rec").c_str()));
    SystemTime t; t.year = 2026; t.month = 12; t.day = 22; t.hour = 5; t.minute = 6; t.second = 7; t.milliseconds = 8;
    ASSERT_TRUE(w.writeInt(-2) && w.writeByte(1) && w.writeString("Kesto") && w.writeString("") && w.writeSystemTime(t));
    ASSERT_TRUE(w.close());
    EXPECT_EQ(readRaw(dir.file("rec")).substr(0, 14), std::string("\xfe\xff\xff\xff\x01\x05\0\0\0Kesto", 14));

    FileStream r;
    ASSERT_TRUE(r.open(dir.file("rec").c_str(), FileStream::ReadShared));
    int32_t i; uint8_t b; String s1, s2; SystemTime t2;
    ASSERT_TRUE(r.readInt(i) && r.readByte(b) && r.readString(s1) && r.readString(s2) && r.readSystemTime(t2));
    EXPECT_EQ(i, -2); EXPECT_EQ(b, 1); EXPECT_EQ(s1, "Kesto"); EXPECT_EQ(s2, "");
    EXPECT_EQ(t2.year, 2026); EXPECT_EQ(t2.milliseconds, 8);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.readInt(i));  // nothing left

    // Cut short in the middle of a record, and lengths out of range.
    for (std::string bytes : {std::string("\x05\0\0\0Kes", 7), std::string("\x01\0", 2),
                              std::string("\xff\xff\xff\xff", 4), std::string("\x00\x00\x01\x00", 4)}) {
        writeRaw(dir.file("bad"), bytes);
        FileStream f;
        ASSERT_TRUE(f.open(dir.file("bad").c_str(), FileStream::ReadShared));
        String s;
        EXPECT_FALSE(f.readString(s));
    }
}

TEST(FileStream, PeekAtEndAndInterleavedWrites) {
    TempDir dir;
    writeRaw(dir.file("rw"), "0123456789");
    FileStream f;
    ASSERT_TRUE(f.open(dir.file("rw").c_str(), FileStream::ReadWrite));
    char buf[8]; size_t got;
    ASSERT_TRUE(f.read(buf, 3, got, true));
    EXPECT_EQ(std::string(buf, got), "012");
    ASSERT_TRUE(f.read(buf, 4, got, false));
    EXPECT_EQ(std::string(buf, got), "0123");
    EXPECT_EQ(f.position(), 4);
    size_t n;
    ASSERT_TRUE(f.write("ab", 2, n));       // lands at the logical position
    ASSERT_TRUE(f.read(buf, 2, got, false));
    EXPECT_EQ(std::string(buf, got), "67");
    EXPECT_FALSE(f.atEnd());
    ASSERT_TRUE(f.read(buf, 8, got, false));
    EXPECT_EQ(got, 2u);
    EXPECT_TRUE(f.atEnd());
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readRaw(dir.file("rw")), "0123ab6789");

    EXPECT_FALSE(f.open(dir.file("missing").c_str(), FileStream::ReadShared));
    EXPECT_EQ(f.lastError(), ENOENT);
    EXPECT_FALSE(f.open(dir.file("rw").c_str(), 7));
    ASSERT_TRUE(f.open(dir.file("new").c_str(), FileStream::ReadWriteCreate));
    ASSERT_TRUE(f.open(dir.file("rw").c_str(), FileStream::WriteTruncate));
    f.close();
    EXPECT_EQ(readRaw(dir.file("rw")), "");
}

// The read-ahead must not remember the end of the file: what another writer
// appends after a read reached the end is there for the next read.
TEST(FileStream, SeesDataAppendedAfterReachingTheEnd) {
    TempDir dir;
    writeRaw(dir.file("grow"), "ab");
    FileStream f;
    ASSERT_TRUE(f.open(dir.file("grow").c_str(), FileStream::ReadShared));
    char buf[8]; size_t got;
    ASSERT_TRUE(f.read(buf, 8, got, false));
    EXPECT_EQ(got, 2u);
    EXPECT_TRUE(f.atEnd());
    {
        std::ofstream out(dir.file("grow"), std::ios::binary | std::ios::app);
        out << "cd\r\nef";
    }
    EXPECT_FALSE(f.atEnd());
    String line;
    EXPECT_TRUE(f.readLine(line));
    EXPECT_EQ(line.str(), "cd");
    EXPECT_FALSE(f.readLine(line));
    EXPECT_EQ(line.str(), "ef");

    // Also when the end was met by a peek and the unterminated rest is
    // still waiting in the read-ahead.
    writeRaw(dir.file("peeked"), "x\r\nab");
    FileStream g;
    ASSERT_TRUE(g.open(dir.file("peeked").c_str(), FileStream::ReadShared));
    ASSERT_TRUE(g.read(buf, 8, got, true));
    EXPECT_EQ(got, 5u);
    {
        std::ofstream out(dir.file("peeked"), std::ios::binary | std::ios::app);
        out << "c\r\n";
    }
    EXPECT_TRUE(g.readLine(line));
    EXPECT_EQ(line.str(), "x");
    EXPECT_TRUE(g.readLine(line));
    EXPECT_EQ(line.str(), "abc");
}

TEST(FileStream, AtomicWriteKeepsTheOldFileOnFailure) {
    TempDir dir;
    std::string path = dir.file("Kesto.cfg");
    writeRaw(path, "old");
    ASSERT_TRUE(writeFileAtomically(path.c_str(), "new content", 0600));
    EXPECT_EQ(readRaw(path), "new content");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Like a file created in place, the new one is no more open than the
    // user's umask allows.
    mode_t oldMask = umask(077);
    ASSERT_TRUE(writeFileAtomically(path.c_str(), "private", 0644));
    umask(oldMask);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(writeFileAtomically(path.c_str(), "new content", 0600));

    // A full disk: the process may not write more than 4 KB per file.
    int error = 0;
    bool ok;
    {
        FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.active());
        ok = writeFileAtomically(path.c_str(), std::string(100000, 'x'), 0600, &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readRaw(path), "new content");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) { (void)e; ++files; }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// A save killed midway leaves "<file>.tmpXXXXXX"; it goes when the file's
// data directory is locked by this process, and only then.
TEST(FileStream, LeftoverAtomicWritesGoOnlyUnderTheLock) {
    TempDir dir;
    const std::string path = dir.file("Kesto.cfg");
    for (const char* name : {"Kesto.cfg.tmpAb12Cd", "Kesto.cfg.tmpZZZZZZ", "Kesto.cfg.tmp", "Kesto.dir.tmpAb12Cd",
                             "Kesto.cfg"})
        writeRaw(dir.file(name), "x");
    EXPECT_EQ(removeLeftoverAtomicWrites(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::exists(dir.file("Kesto.cfg.tmpAb12Cd")), true) << "no lock, nothing removed";
    DirectoryLock lock;
    ASSERT_EQ(lock.acquire(dir.path().c_str()), 0);
    DirectoryLock second;
    EXPECT_EQ(second.acquire(dir.path().c_str()), EWOULDBLOCK) << "one holder at a time";
    EXPECT_EQ(removeLeftoverAtomicWrites(path.c_str()), 2);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".kesto.lock", "Kesto.cfg", "Kesto.cfg.tmp", "Kesto.dir.tmpAb12Cd"}));
    lock.release();
    EXPECT_EQ(second.acquire(dir.path().c_str()), 0) << "released with its holder";
}
