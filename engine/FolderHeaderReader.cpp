#include "engine/FolderHeaderReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include "base/FileStream.h"
#include "base/StringStream.h"

namespace {
// A waiting thread looks at the access's flag this often: an abort only
// clears the flag, it does not wake anyone.
constexpr auto kPoll = std::chrono::milliseconds(10);
// The readers that wait for room are woken when this much of it is free,
// not at every outcome taken.
constexpr size_t kWakeRoom = FolderHeaderReader::kAhead / 4;
}  // namespace

int FolderHeaderReader::threadCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

namespace {

// A header section longer than this is parsed from the file as it streams
// in rather than from memory.
constexpr size_t kLongestHeaderInMemory = 1024 * 1024;

// Reads the start of the file into `text` until its header section ends (at
// the first empty line: the text starts with CR LF, or CR LF CR LF follows
// a line) or the file does. False when the section is longer than
// kLongestHeaderInMemory. A read error ends the text where it stands, as a
// file stream's lines end there.
bool readHeaderSection(int fd, String& text) {
    char chunk[16 * 1024];
    text.clear();
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        size_t before = text.size();
        text.append(chunk, static_cast<size_t>(got));
        std::string_view seen = text.view();
        if (seen.substr(0, 2) == "\r\n" || seen.find("\r\n\r\n", before >= 3 ? before - 3 : 0) != std::string_view::npos)
            return true;
        if (text.size() > kLongestHeaderInMemory)
            return false;
    }
}

}  // namespace

FolderHeaderReader::Outcome FolderHeaderReader::readFile(const String& path, String& buffer) {
    Outcome outcome;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        outcome.error = errno ? errno : ENOENT;
        return outcome;
    }
    struct stat st;
    int64_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    // The parser stops at the empty line: what it reads is in the buffer,
    // and it sees the same lines as from the file.
    bool inMemory = readHeaderSection(fd, buffer);
    ::close(fd);
    outcome.message = std::make_unique<Message>();
    if (inMemory) {
        StringStream text(buffer);
        outcome.message->parseHeaders(text);
    } else {
        FileStream file;
        if (file.open(path, FileStream::ReadShared))
            outcome.message->parseHeaders(file);
    }
    outcome.message->size = size;
    return outcome;
}

void FolderHeaderReader::start(std::vector<String> paths, int threads) {
    stop();
    paths_ = std::move(paths);
    slots_.clear();
    slots_.resize(std::min(kAhead, paths_.size()));
    ready_.assign(slots_.size(), 0);
    claimed_ = 0;
    taken_ = 0;
    stopping_ = false;
    if (paths_.empty())
        return;
    int count = std::max(1, std::min<int>(threads, static_cast<int>(paths_.size())));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { work(); });
}

void FolderHeaderReader::work() {
    String buffer;   // reused from file to file
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        while (!stopped() && claimed_ < paths_.size() && claimed_ >= taken_ + slots_.size()) {
            ++readersWaiting_;
            freed_.wait_for(hold, kPoll);
            --readersWaiting_;
        }
        if (stopped() || claimed_ >= paths_.size())
            return;
        size_t position = claimed_++;
        hold.unlock();
        Outcome outcome = readFile(paths_[position], buffer);
        hold.lock();
        size_t slot = position % slots_.size();
        slots_[slot] = std::move(outcome);
        ready_[slot] = 1;
        if (takerWaiting_ && position == taken_)
            filled_.notify_one();
    }
}

bool FolderHeaderReader::take(size_t position, Outcome& outcome) {
    std::unique_lock<std::mutex> hold(lock_);
    if (position != taken_ || position >= paths_.size() || slots_.empty())
        return false;
    size_t slot = position % slots_.size();
    while (!ready_[slot]) {
        if (stopped())
            return false;
        takerWaiting_ = true;
        filled_.wait_for(hold, kPoll);
        takerWaiting_ = false;
    }
    outcome = std::move(slots_[slot]);
    ready_[slot] = 0;
    taken_ = position + 1;
    if (readersWaiting_ > 0 && taken_ + slots_.size() >= claimed_ + kWakeRoom)
        freed_.notify_all();
    return true;
}

bool FolderHeaderReader::nextReady() {
    std::lock_guard<std::mutex> hold(lock_);
    return taken_ >= paths_.size() || slots_.empty() || ready_[taken_ % slots_.size()];
}

void FolderHeaderReader::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    freed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    paths_.clear();
    slots_.clear();
    ready_.clear();
    claimed_ = 0;
    taken_ = 0;
}
