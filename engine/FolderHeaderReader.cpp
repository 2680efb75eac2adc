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

FolderHeaderReader::Outcome FolderHeaderReader::readFile(const String& path, String& buffer,
                                                         std::unique_ptr<Message> into) {
    Outcome outcome;
    // Without blocking: a name the listing saw as a file may have become a
    // pipe since, whose open would wait for a writer, and a stop for it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        outcome.error = errno ? errno : ENOENT;
        return outcome;
    }
    struct stat st;
    int32_t error = ::fstat(fd, &st) != 0 ? (errno ? errno : EIO) : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error != 0) {
        outcome.error = error;
        ::close(fd);
        return outcome;
    }
    int64_t size = st.st_size;
    // The parser stops at the empty line: what it reads is in the buffer,
    // and it sees the same lines as from the file.
    bool inMemory = readHeaderSection(fd, buffer);
    ::close(fd);
    outcome.message = into ? std::move(into) : std::make_unique<Message>();
    if (inMemory) {
        StringStream text(buffer);
        outcome.message->parseHeaders(text);
    } else {
        FileStream file;
        if (file.open(path, FileStream::ReadShared))
            outcome.message->parseHeaders(file);
        else
            outcome.message->reset();   // a message given back holds another one's fields
    }
    outcome.message->size = size;
    return outcome;
}

void FolderHeaderReader::start(std::vector<String> paths, int threads) {
    stop();
    paths_ = std::move(paths);
    slots_.clear();
    slots_.resize(std::min(kAhead, paths_.size()));
    ready_ = std::make_unique<std::atomic<bool>[]>(slots_.size());
    claimed_ = 0;
    taken_ = 0;
    stopping_ = false;
    if (paths_.empty())
        return;
    reading_ = true;
    int count = std::max(1, std::min<int>(threads, static_cast<int>(paths_.size())));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { work(); });
}

// The outcomes pass through the slots without the lock: a slot belongs to
// its reader until its ready flag is set, then to the taker until it clears
// it. The lock and the conditions serve only a side that has to wait; each
// side announces its waiting before it looks again, and the other side looks
// at that announcement after its own change, so no wake-up is lost (and the
// waits look again every kPoll all the same).
void FolderHeaderReader::work() {
    String buffer;   // reused from file to file
    const size_t slots = slots_.size();
    for (;;) {
        size_t position = claimed_.fetch_add(1);
        if (position >= paths_.size() || stopped())
            return;
        // Its slot is free once the outcome kAhead before it was taken.
        if (position >= taken_.load() + slots) {
            std::unique_lock<std::mutex> hold(lock_);
            ++readersWaiting_;
            while (!stopped() && position >= taken_.load() + slots)
                freed_.wait_for(hold, kPoll);
            --readersWaiting_;
            if (stopped())
                return;
        }
        Outcome outcome = readFile(paths_[position], buffer, spareMessage());
        size_t slot = position % slots;
        slots_[slot] = std::move(outcome);
        ready_[slot].store(true);
        if (takerWaiting_.load()) {
            std::lock_guard<std::mutex> hold(lock_);
            filled_.notify_one();
        }
    }
}

bool FolderHeaderReader::take(size_t position, Outcome& outcome) {
    if (position != taken_.load() || position >= paths_.size() || slots_.empty())
        return false;
    size_t slot = position % slots_.size();
    if (!ready_[slot].load()) {
        std::unique_lock<std::mutex> hold(lock_);
        takerWaiting_ = true;
        while (!ready_[slot].load() && !stopped())
            filled_.wait_for(hold, kPoll);
        takerWaiting_ = false;
        if (!ready_[slot].load())
            return false;
    }
    outcome = std::move(slots_[slot]);
    ready_[slot].store(false);
    taken_.store(position + 1);
    // The readers waiting for room are woken when a good part of it is free.
    if (readersWaiting_.load() > 0 && (position + 1) % kWakeRoom == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        freed_.notify_all();
    }
    return true;
}

std::unique_ptr<Message> FolderHeaderReader::spareMessage() {
    std::lock_guard<std::mutex> hold(spareLock_);
    if (spare_.empty())
        return nullptr;
    std::unique_ptr<Message> message = std::move(spare_.back());
    spare_.pop_back();
    return message;
}

void FolderHeaderReader::recycle(std::vector<std::unique_ptr<Message>>& messages) {
    {
        std::lock_guard<std::mutex> hold(spareLock_);
        if (reading_.load())
            for (std::unique_ptr<Message>& message : messages)
                if (message && spare_.size() < kSpare)
                    spare_.push_back(std::move(message));
    }
    messages.clear();
}

bool FolderHeaderReader::nextReady() {
    size_t next = taken_.load();
    return next >= paths_.size() || slots_.empty() || ready_[next % slots_.size()].load();
}

void FolderHeaderReader::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        freed_.notify_all();
        filled_.notify_all();
    }
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    std::vector<std::unique_ptr<Message>> spare;
    {
        std::lock_guard<std::mutex> hold(spareLock_);
        reading_ = false;
        spare.swap(spare_);
    }
    paths_.clear();
    slots_.clear();
    ready_.reset();
    claimed_ = 0;
    taken_ = 0;
}
