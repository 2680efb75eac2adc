#pragma once
// A binary file over a POSIX descriptor, with the typed records of the
// configuration, address-book and newsgroup-list files and the CR LF text
// lines of message files. A read-ahead buffer makes small reads cheap; every
// operation behaves as if reads went straight to the file (peek, atEnd, the
// position seen by the next read, reads interleaved with writes).

#include <cstdint>
#include <vector>
#include "base/LineStream.h"
#include "base/SystemTime.h"

class FileStream : public LineStream {
public:
    enum Mode {
        ReadShared = 0,     // read only, existing file (others may read too)
        ReadWrite = 1,      // read and write, existing file
        ReadWriteCreate = 2,// as ReadWrite, created when missing
        WriteTruncate = 3,  // write only, existing file emptied
    };
    // POSIX has no sharing modes: "no sharing" is not enforced here.

    FileStream() = default;
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool open(const String& path, int mode);
    // Write only, created or emptied. `permissions` as for open(2).
    bool create(const String& path, unsigned permissions = 0644);
    // Write only, created; fails when the file exists (O_EXCL).
    bool createNew(const String& path, unsigned permissions = 0644);
    bool close();
    bool isOpen() const { return fd_ >= 0; }
    int lastError() const { return error_; }   // errno of the last failure

    bool read(void* buffer, size_t n, size_t& got, bool peek) override;
    bool write(const void* buffer, size_t n, size_t& written) override;
    bool atEnd() override;
    bool readLine(String& line) override;
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override;

    bool readInt(int32_t& value);
    bool writeInt(int32_t value);
    bool readByte(uint8_t& value);
    bool writeByte(uint8_t value);
    bool readBool(bool& value);
    bool writeBool(bool value) { return writeByte(value ? 1 : 0); }
    // int32 length, then the bytes; lengths outside 0..65535 are refused.
    bool readString(String& value);
    // A stored text: readString, ending at its first zero byte, as the
    // program's texts always did in memory (and as they are written).
    bool readText(String& value);
    bool writeString(std::string_view value);
    // Seven int32: year, month, day, hour, minute, second, milliseconds.
    bool readSystemTime(SystemTime& value);
    bool writeSystemTime(const SystemTime& value);
    bool writeText(std::string_view text);

    // Extras for the stores.
    bool flush();                 // pending writes to the file
    bool sync();                  // flush, then fsync
    int64_t size();
    int64_t position();
    bool seek(int64_t offset);

private:
    bool fill(size_t want);       // ensure up to `want` bytes buffered
    bool flushWrites();
    void dropReadAhead();

    int fd_ = -1;
    int error_ = 0;
    std::vector<char> in_;        // read-ahead
    size_t inPos_ = 0;
    std::vector<char> out_;       // pending writes
    bool eof_ = false;
};

// Reads a whole file into `content`; false on failure (errno in *error).
bool readWholeFile(const String& path, String& content, int* error = nullptr);
// Writes `content` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`; on failure `path` is untouched.
bool writeFileAtomically(const String& path, std::string_view content, unsigned permissions = 0644, int* error = nullptr);
// Removes the temporary files of writeFileAtomically for `path` that a save
// killed midway left beside it ("<path>.tmpXXXXXX"). Only for a file in a
// data directory this process has locked (DirectoryLock), so that no other
// running copy is writing one; otherwise nothing is removed. The count
// removed.
int32_t removeLeftoverAtomicWrites(const String& path);
// fsync of a directory, so that a created or renamed entry survives a crash.
bool syncDirectory(const String& directory);
