/*
 * Sleeps for one step, unless an installed handler takes the step over completely; the handler is
 * atomic, so threads may swap it mid-wait.
 */
#include "base/WaitStep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<WaitStepHandler> handler{nullptr};
}

void waitStep(int milliseconds) {
    if (WaitStepHandler h = handler.load()) {
        h(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setWaitStepHandler(WaitStepHandler h) { handler.store(h); }
