/*
 * Buffered reading and writing over a POSIX descriptor, with helpers that read, replace and sync
 * whole files. FileStream has a read-ahead buffer with a cursor and a write-behind buffer, and at
 * most one of them holds bytes: fill flushes pending writes before reading, and write gives back
 * unread bytes before storing new ones. The line, integer, string and time methods are built on
 * fill, read and write, so they share one logical position and can be mixed freely.
 */
#include "base/FileStream.h"

#include <dirent.h>
#include "base/DirectoryLock.h"
#include "base/LineScanner.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t kReadAhead = 64 * 1024;
constexpr size_t kWriteBehind = 64 * 1024;
// Applied on both sides, so writeString never stores a string that readString would refuse for its
// length.
constexpr int32_t kMaxStoredString = 65535;

// One write call may take only part of the data or be interrupted by a signal, so the loop goes on
// from the first unwritten byte. On failure an unknown part may already be in the file.
bool writeFully(int fd, const char* data, size_t n, int& error) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
// The process's umask, read without changing it (umask(2) would change it
// for every thread for a moment): the "Umask:" line of /proc/self/status,
// else the usual 022.
mode_t currentUmask() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}
}  // namespace

FileStream::~FileStream() { close(); }

// Modes as near as POSIX allows; POSIX has no sharing modes, so "others may
// read" and "no sharing" are not enforced.
//   0: read only, existing file.
//   1: read and write, existing file.
//   2: read and write, created when missing.
//   3: write only, existing file emptied.
bool FileStream::open(const String& path, int mode) {
    // Whatever was open is flushed and closed first, so a failed open leaves the stream closed,
    // not on the old file.
    close();
    int flags;
    switch (mode) {
    case ReadShared: flags = O_RDONLY; break;
    case ReadWrite: flags = O_RDWR; break;
    case ReadWriteCreate: flags = O_RDWR | O_CREAT; break;
    case WriteTruncate: flags = O_WRONLY | O_TRUNC; break;
    default: error_ = EINVAL; return false;
    }
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    // Only a hint to the kernel; its result does not matter.
    if (mode == ReadShared) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    eof_ = false;
    return true;
}

bool FileStream::create(const String& path, unsigned permissions) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool FileStream::createNew(const String& path, unsigned permissions) {
    close();
    // O_EXCL makes the test and the creation one step: an existing name fails with EEXIST and its
    // file is left untouched.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

// Closing a closed stream succeeds. Buffered writes may fail only here, so a caller that wrote
// data must look at the result to know it was handed to the system.
bool FileStream::close() {
    if (fd_ < 0) return true;
    bool ok = flushWrites();
    // An earlier flush error is kept; a close error is stored only when the flush went well.
    if (::close(fd_) != 0 && ok) {
        error_ = errno;
        ok = false;
    }
    fd_ = -1;
    in_.clear();
    inPos_ = 0;
    eof_ = false;
    return ok;
}

bool FileStream::flushWrites() {
    if (out_.empty()) return true;
    bool ok = writeFully(fd_, out_.data(), out_.size(), error_);
    // Emptied after a failure too, so the same bytes are not written again by a later flush or by
    // close.
    out_.clear();
    return ok;
}

// The read-ahead holds bytes already taken from the descriptor; before a
// write or a seek the descriptor's position is moved back to the logical one.
void FileStream::dropReadAhead() {
    size_t unread = in_.size() - inPos_;
    // With 65536 bytes read ahead and 10 consumed, the descriptor moves back by 65526, to just
    // behind the tenth byte.
    if (unread > 0) lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR);
    in_.clear();
    inPos_ = 0;
    eof_ = false;
}

// Makes at least `want` unread bytes available unless the file ends first. Reaching the end still
// returns true, so callers must compare the buffered count with what they need; false means a
// failed read or flush.
bool FileStream::fill(size_t want) {
    if (!flushWrites()) return false;
    size_t have = in_.size() - inPos_;
    if (have >= want) return true;
    // The end seen by an earlier fill is not final: another writer may have
    // appended since, as a read straight from the file would see.
    eof_ = false;
    // Consumed bytes are removed before the buffer grows, so it does not keep the whole file
    // during a long read.
    if (inPos_ > 0) {
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inPos_));
        inPos_ = 0;
    }
    // Small requests still fetch a full block: with 1 byte left and 4 wanted, 65536 are asked for,
    // not 3.
    size_t chunk = std::max(want - have, kReadAhead);
    while (in_.size() < want && !eof_) {
        size_t old = in_.size();
        in_.resize(old + chunk);
        ssize_t r = ::read(fd_, in_.data() + old, chunk);
        if (r < 0) {
            // Takes back the space added for this read, so the buffer never shows bytes that did
            // not come from the file.
            in_.resize(old);
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        in_.resize(old + static_cast<size_t>(r));
        if (r == 0) eof_ = true;
    }
    return true;
}

// Succeeds with a smaller `got`, even 0, at the end of the file. With `peek` the bytes are copied
// but stay unread for the next call.
bool FileStream::read(void* buffer, size_t n, size_t& got, bool peek) {
    got = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (n == 0) return true;
    if (!fill(n)) return false;
    got = std::min(n, in_.size() - inPos_);
    std::memcpy(buffer, in_.data() + inPos_, got);
    if (!peek) inPos_ += got;
    if (inPos_ == in_.size()) {
        in_.clear();
        inPos_ = 0;
    }
    return true;
}

bool FileStream::write(const void* buffer, size_t n, size_t& written) {
    written = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // The descriptor may be ahead of the caller's position after a read; without this the new
    // bytes would land behind the read-ahead.
    if (!in_.empty() || eof_) dropReadAhead();
    const char* data = static_cast<const char*>(buffer);
    // With 60000 bytes waiting, 10000 more would pass 65536, so the old ones are flushed and the
    // new ones buffered. A block of 100000 is written directly after the flush, which keeps the
    // order.
    if (out_.size() + n > kWriteBehind) {
        if (!flushWrites()) return false;
        if (n > kWriteBehind) {
            if (!writeFully(fd_, data, n, error_)) return false;
            written = n;
            return true;
        }
    }
    out_.insert(out_.end(), data, data + n);
    written = n;
    return true;
}

// Looks for one more byte and may therefore read from the file. A closed stream or a failed read
// counts as the end, so loops on it stop.
bool FileStream::atEnd() {
    if (fd_ < 0) return true;
    if (!fill(1)) return true;
    return in_.size() == inPos_;
}

// The read-ahead buffer goes straight to the line scanner.
bool FileStream::readLine(String& line) {
    LineScanner scanner;
    scanner.begin(line);
    if (fd_ < 0) return false;
    for (;;) {
        // A fill at the end looks at the file again: another writer may
        // have appended since the end was met.
        if (!fill(1)) return false;
        size_t have = in_.size() - inPos_;
        if (have == 0) {
            // The file ends without a CR LF: a last, unterminated line.
            scanner.finish(line);
            return false;
        }
        // A line may span several fills; the scanner keeps its state between them and `used` tells
        // how much of the buffer it took.
        size_t used = 0;
        LineScanner::Step step = scanner.scan(in_.data() + inPos_, have, line, used);
        inPos_ += used;
        if (step == LineScanner::Step::Complete) return true;
    }
}

// `count` includes the CR LF: "abc" gives 5. It stays 0 on failure, though the text may already be
// in the buffer.
bool FileStream::writeLine(std::string_view text, size_t& count) {
    count = 0;
    size_t n;
    if (!write(text.data(), text.size(), n)) return false;
    if (!write("\r\n", 2, n)) return false;
    count = text.size() + 2;
    return true;
}

// Integers are stored low byte first whatever the machine: 01 02 00 00 reads as 513. A file ending
// inside the four bytes gives false and leaves `value` alone.
bool FileStream::readInt(int32_t& value) {
    unsigned char b[4];
    size_t got;
    if (!read(b, 4, got, false) || got != 4) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool FileStream::writeInt(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    size_t n;
    return write(b, 4, n) && n == 4;
}

bool FileStream::readByte(uint8_t& value) {
    size_t got;
    return read(&value, 1, got, false) && got == 1;
}

bool FileStream::writeByte(uint8_t value) {
    size_t n;
    return write(&value, 1, n) && n == 1;
}

bool FileStream::readBool(bool& value) {
    uint8_t b;
    if (!readByte(b)) return false;
    value = b != 0;
    return true;
}

bool FileStream::readString(String& value) {
    int32_t length;
    // The length is tested before memory is reserved, so a damaged file cannot ask for gigabytes
    // or a negative size.
    if (!readInt(length) || length < 0 || length > kMaxStoredString) return false;
    std::string text(static_cast<size_t>(length), '\0');
    size_t got = 0;
    if (length > 0 && (!read(text.data(), text.size(), got, false) || got != text.size())) return false;
    value = String(std::move(text));
    return true;
}

bool FileStream::writeString(std::string_view value) {
    // Refused before the length is written, so an overlong string leaves no partial record.
    if (value.size() > static_cast<size_t>(kMaxStoredString)) return false;
    size_t n;
    return writeInt(static_cast<int32_t>(value.size())) && write(value.data(), value.size(), n);
}

bool FileStream::readText(String& value) {
    if (!readString(value)) return false;
    // The whole stored string has been consumed by now; only the result is cut at its first NUL,
    // and the next read starts at the next record.
    int zero = value.find('\0');
    if (zero >= 0) value.resize(static_cast<size_t>(zero));
    return true;
}

bool FileStream::readSystemTime(SystemTime& value) {
    int32_t f[7];
    // All seven fields are read before `value` changes, so a short file leaves it as it was. Each
    // takes four bytes, 28 in all, in the order writeSystemTime uses.
    for (int32_t& x : f)
        if (!readInt(x)) return false;
    value = SystemTime();
    value.year = static_cast<uint16_t>(f[0]);
    value.month = static_cast<uint16_t>(f[1]);
    value.day = static_cast<uint16_t>(f[2]);
    value.hour = static_cast<uint16_t>(f[3]);
    value.minute = static_cast<uint16_t>(f[4]);
    value.second = static_cast<uint16_t>(f[5]);
    value.milliseconds = static_cast<uint16_t>(f[6]);
    return true;
}

bool FileStream::writeSystemTime(const SystemTime& value) {
    return writeInt(value.year) && writeInt(value.month) && writeInt(value.day) && writeInt(value.hour) &&
           writeInt(value.minute) && writeInt(value.second) && writeInt(value.milliseconds);
}

bool FileStream::writeText(std::string_view text) {
    size_t n;
    return write(text.data(), text.size(), n);
}

bool FileStream::flush() { return fd_ >= 0 && flushWrites(); }

// flush only hands the bytes to the kernel; fsync then waits until they are on the device.
bool FileStream::sync() {
    if (!flush()) return false;
    if (::fsync(fd_) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

int64_t FileStream::size() {
    // Pending writes go out first, otherwise the system's size would miss them.
    if (fd_ < 0 || !flushWrites()) return -1;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        error_ = errno;
        return -1;
    }
    return st.st_size;
}

int64_t FileStream::position() {
    if (fd_ < 0) return -1;
    off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return -1;
    // Corrects the descriptor's offset for both buffers: at 65536 with 65436 bytes unread the
    // caller is at 100; at 0 with 10 bytes pending the caller is at 10.
    return at - static_cast<off_t>(in_.size() - inPos_) + static_cast<off_t>(out_.size());
}

bool FileStream::seek(int64_t offset) {
    // Pending writes belong to the old position and must go out before the move. The read-ahead
    // can simply be dropped, because the new offset counts from the start of the file.
    if (fd_ < 0 || !flushWrites()) return false;
    in_.clear();
    inPos_ = 0;
    eof_ = false;
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool readWholeFile(const String& path, String& content, int* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        data.append(buffer, static_cast<size_t>(r));
    }
    ::close(fd);
    // Set only after the last read succeeded, so a failure leaves the caller's `content`
    // unchanged.
    content = String(std::move(data));
    return true;
}

bool syncDirectory(const String& directory) {
    int fd = ::open(directory.isEmpty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old content or the new, never a part. Both must be in one directory because rename
// does not work across file systems.
bool writeFileAtomically(const String& path, std::string_view content, unsigned permissions, int* error) {
    int slash = path.rfind("/");
    // The directory to sync afterwards: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    String directory = slash < 0 ? String(".") : (slash == 0 ? String("/") : path.left(slash));
    std::string pattern = path.str() + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    int err = 0;
    // mkstemp makes the file 0600; give it the wanted mode as a file created
    // in place would have it, under the user's umask.
    bool ok = fchmod(fd, static_cast<mode_t>(permissions) & ~currentUmask()) == 0 || (err = errno, false);
    ok = ok && writeFully(fd, content.data(), content.size(), err);
    // The data must reach the device before the rename, or a power failure could leave the new
    // name on an empty or partial file.
    ok = ok && (::fsync(fd) == 0 || (err = errno, false));
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    ok = ok && (::rename(name.data(), path.c_str()) == 0 || (err = errno, false));
    if (!ok) {
        ::unlink(name.data());
        if (error) *error = err;
        return false;
    }
    // Makes the rename itself durable. A failure is not reported, since the new content is already
    // in place.
    syncDirectory(directory);
    return true;
}

int32_t removeLeftoverAtomicWrites(const String& path) {
    int slash = path.rfind("/");
    String directory = slash < 0 ? String("./") : path.left(slash + 1);
    // Without the lock, such a file may belong to another copy that is still writing it, so
    // nothing is removed.
    if (!DirectoryLock::isHeldFor(directory)) return 0;
    std::string prefix = path.str().substr(static_cast<size_t>(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return 0;
    int32_t removed = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        // For "Kesto.cfg" the prefix is "Kesto.cfg.tmp", 13 characters, so only names of exactly
        // 19 characters that begin with it are removed.
        std::string_view name(entry->d_name);
        // mkstemp's six characters after the prefix.
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix &&
            ::unlink((directory + name).c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
