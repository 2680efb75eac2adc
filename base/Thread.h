#pragma once
// An operating-system thread that runs `run`.
//
// `terminate`: POSIX has no safe way to kill a thread (and killing one leaks
// its locks and memory). Here terminate marks the object ended with exitCode
// -1, calls the virtual `onTerminate` hook, in which each thread class closes
// what its run may be blocked on (a socket, a file, a wait), and requests the
// stop. The thread itself ends at its next stop check. From then on
// isRunning answers false even while the thread is still unwinding.
// Destroying a Thread whose thread has not ended waits for it to end instead
// of freeing the object under it. The members of a derived class are gone by
// then, so a class whose run uses them stops (or joins) in its own destructor.

#include <atomic>
#include <cstdint>
#include <thread>
#include "base/Runnable.h"

class Thread : public Runnable {
public:
    Thread() = default;
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    int32_t start() override;        // 0 or an errno value
    int32_t terminate();             // see above
    int32_t abort() override { return terminate(); }
    bool isRunning() override;
    virtual void hook(intptr_t) {}

    // Set by run: the start routine deletes the object after run returns.
    void setDeleteWhenDone(bool value) { deleteWhenDone_ = value; }
    bool deleteWhenDone() const { return deleteWhenDone_; }

    // The operating-system thread has not finished its start routine yet.
    bool threadAlive() const { return alive_.load(); }
    uint64_t threadId() const { return threadId_.load(); }
    // Waits (without limit) until the operating-system thread has ended.
    void join();

    static uint64_t currentThreadId();

protected:
    virtual void run() = 0;
    // Close what run may be blocked on. Called by terminate on the caller's thread.
    virtual void onTerminate() {}

private:
    static void startRoutine(Thread* self);

    std::thread thread_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<uint64_t> threadId_{0};
    bool deleteWhenDone_ = false;
};
