#include "base/WindowThread.h"

// The queue exists from construction, so a stop requested before the thread
// has started pumping is not lost: the thread meets the WM_QUIT first thing.
int32_t WindowThread::requestStop() {
    post(WM_QUIT, 0, 0);
    return Thread::requestStop();
}
