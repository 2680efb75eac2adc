#pragma once
// The access lent to a message window's loader. After "retrieved", "opened
// as" and "forward ready" the loader reads the rest of the message from the
// worker's own connection; any command the worker ran meanwhile would read
// the loader's lines or write into its response. So the worker lends the
// access and runs nothing on it until the loader gives it back. Commands
// posted meanwhile simply wait in the worker's queue, in order.
//
// A stop of the worker does not end a lending: the loader may still be
// reading, so the access stays lent until it gives it back, and a worker
// started meanwhile waits for that like any other command.
//
// Each lending has a number: a give-back for an earlier lending (one taken
// back because the window never got it) changes nothing.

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
    // Worker: the window did not get the notice, so no loader has the access.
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
