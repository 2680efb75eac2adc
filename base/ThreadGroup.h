#pragma once
#include "base/LockedArray.h"
#include "base/Thread.h"

// Several threads driven together. Members are not owned.
class ThreadGroup : public Runnable {
public:
    void add(Thread* thread) { members_.append(thread); }
    bool remove(Thread* thread) { return members_.remove(thread); }
    LockedArray& members() { return members_; }

    int32_t start() override;          // every member that is not running
    int32_t abort() override;          // terminate every running member
    int32_t stopAndWait(int32_t limitMs) override;
    int32_t requestStop() override;    // every running member
    bool isRunning() override;         // any member running
    bool isAnyStopRequested();         // any member's stop requested

private:
    LockedArray members_;
};
