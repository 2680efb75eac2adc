#include "base/WindowThread.h"

// The queue exists from construction, so a stop requested before the thread
// has started pumping is not lost: the thread meets the WM_QUIT first thing.
int32_t WindowThread::requestStop() {
    post(WM_QUIT, 0, 0);
    return Thread::requestStop();
}

// The message loop is a base destroyed before Thread's destructor waits for
// the thread, so a thread still pumping (a stop that timed out, a handler
// still busy) would wait on a queue that is gone: wait for it here instead.
WindowThread::~WindowThread() { join(); }
