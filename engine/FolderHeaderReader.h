#pragma once
// The headers of a folder's message files, read ahead of the listing by a
// few threads of its own: opening a file and parsing its header section cost
// far more than handing the result on, so a listing of 100,000 files takes
// about what the disk needs rather than what one thread needs.
//
// The files are the listing's, in its order; the outcomes are taken in that
// same order, one after the other. At most kAhead outcomes wait to be taken,
// so a listing of any size holds a few hundred parsed headers at a time.
// The access's open flag stops the threads within one file: an abort from
// another thread (a stop) only clears that flag, as for every other read.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "base/String.h"
#include "mail/Message.h"

class FolderHeaderReader {
public:
    // One file's outcome.
    struct Outcome {
        int32_t error = 0;                  // errno of the failed open; 0: read
        std::unique_ptr<Message> message;   // the header fields, the file's size in size
    };

    static constexpr size_t kAhead = 256;

    // open: the access's flag; false stops the reading.
    explicit FolderHeaderReader(const std::atomic<bool>& open) : open_(open) {}
    ~FolderHeaderReader() { stop(); }
    FolderHeaderReader(const FolderHeaderReader&) = delete;
    FolderHeaderReader& operator=(const FolderHeaderReader&) = delete;

    // Starts reading these files (a stop of an earlier reading first).
    void start(std::vector<String> paths, int threads = threadCount());
    // The outcome of paths[position], waiting for it; positions are taken in
    // order from 0. False when the access was closed meanwhile, or when
    // position is not the next one.
    bool take(size_t position, Outcome& outcome);
    // The next position take expects.
    size_t nextPosition() const { return taken_.load(); }
    // True when the outcome take expects next is read, or there is none.
    bool nextReady();
    size_t size() const { return paths_.size(); }
    bool isRunning() const { return !threads_.empty(); }
    // Ends the threads (each finishes the file it reads) and forgets the files.
    void stop();
    // Messages taken earlier and done with, from any thread: the reading
    // threads parse into them again rather than allocating new ones (and
    // their texts are freed there, not on the thread that gives them back).
    // At most kSpare are kept, and only while reading; the rest are freed
    // here.
    void recycle(std::vector<std::unique_ptr<Message>>& messages);
    static constexpr size_t kSpare = 2 * kAhead;

    // A few threads, fewer on a small machine; never fewer than one.
    static int threadCount();
    // The outcome of one file, read on the calling thread; buffer is
    // scratch space, kept from call to call; into a message of its own
    // when `into` is null.
    static Outcome readFile(const String& path, String& buffer, std::unique_ptr<Message> into = nullptr);

private:
    void work();
    std::unique_ptr<Message> spareMessage();
    bool stopped() const { return stopping_ || !open_.load(); }

    const std::atomic<bool>& open_;
    std::vector<String> paths_;
    std::vector<Outcome> slots_;   // path p waits in slot p % kAhead
    std::unique_ptr<std::atomic<bool>[]> ready_;   // per slot: its outcome is there
    std::mutex lock_;              // only for the waits
    std::condition_variable filled_;
    std::condition_variable freed_;
    std::atomic<size_t> claimed_{0};   // the next path a thread takes up
    std::atomic<size_t> taken_{0};     // the next outcome take hands out
    std::atomic<bool> takerWaiting_{false};
    std::atomic<int> readersWaiting_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
    std::mutex spareLock_;
    std::vector<std::unique_ptr<Message>> spare_;   // kept only while reading
    std::atomic<bool> reading_{false};
};
