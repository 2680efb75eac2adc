#pragma once
#include "base/MessageLoop.h"
#include "base/Thread.h"

// A thread whose run is a message loop owning one top-level window.
class WindowThread : public Thread, public MessageLoop {
public:
    // Waits for the thread before the queue it pumps is destroyed.
    ~WindowThread() override;
    // Posts WM_QUIT (both parameters 0) to its own queue, then sets stopRequested.
    int32_t requestStop() override;

protected:
    // Default: pump until WM_QUIT. Subclasses create their window first and
    // run what must happen after the window closed once pump returns.
    void run() override { pump(); }
};
