#pragma once
// The access lent to a message window's loader. After "retrieved", "opened
// as" and "forward ready" the loader reads the rest of the message from the
// worker's own connection; any command the worker ran meanwhile would read
// the loader's lines or write into its response. So the worker lends the
// access and runs nothing on it until the loader gives it back. Commands
// posted meanwhile simply wait in the worker's queue, in order.
//
// Each lending has a number: a give-back for an earlier lending (a loader
// that outlived a stop) changes nothing.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class AccessLending {
public:
    // Worker: the access is out; the number the give-back must bring.
    uint64_t lend();
    // Any thread, once per lending. whole = false: the loader stopped before
    // the end of the message, and the worker reads and drops the rest.
    void giveBack(uint64_t lending, bool whole);
    // Worker: the access is back or was taken back because of a stop.
    void takeBack();
    bool isLent() const;
    uint64_t current() const;
    // Worker: waits until the access is back, testing `stopped` every 100 ms.
    // True when it came back; `whole` says whether the loader read to the end.
    bool waitForReturn(const std::function<bool()>& stopped, bool& whole);

private:
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    uint64_t lending_ = 0;
    bool lent_ = false;
    bool whole_ = true;
};
