#pragma once
#include <atomic>
#include <cstdint>
#include "base/String.h"

// Flags and the stop protocol shared by every long-running activity.
class Runnable {
public:
    virtual ~Runnable() = default;

    int32_t setName(const String& name) { name_ = name; return 0; }
    const String& name() const { return name_; }

    virtual int32_t start();                  // clears stopRequested, sets running
    virtual int32_t abort();                  // finish(-1)
    virtual int32_t stopAndWait(int32_t limitMs);
    virtual int32_t requestStop();
    virtual bool isRunning();
    bool isStopRequested() const { return stopRequested_.load(); }

    void finish(int32_t code);                // clears running, stores exitCode
    int32_t exitCode() const { return exitCode_.load(); }
    bool runningFlag() const { return running_.load(); }

    // If running: stopAndWait(limit); if still running, abort (a Thread
    // terminates) and return that result; 0 when it was not running.
    int32_t stop(int32_t limitMs);

protected:
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{false};
    std::atomic<int32_t> exitCode_{0};
    String name_;
};
