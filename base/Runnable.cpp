/*
 * Implements cooperative stopping: a request only sets an atomic flag, and the activity is taken
 * as ended once its running flag clears.
 */
#include "base/Runnable.h"

#include "base/WaitStep.h"

int32_t Runnable::start() {
    stopRequested_ = false;
    running_ = true;
    return 0;
}

void Runnable::finish(int32_t code) {
    running_ = false;
    exitCode_ = code;
}

int32_t Runnable::abort() {
    finish(-1);
    return 0;
}

int32_t Runnable::requestStop() {
    stopRequested_ = true;
    return 0;
}

bool Runnable::isRunning() { return running_.load(); }

// Stopping is polling in steps of 10 ms, never a blocking wait.
int32_t Runnable::stopAndWait(int32_t limitMs) {
    if (!isRunning()) return 0;
    int32_t r = requestStop();
    // A limit of 25 gives up to three steps, at 25, 15 and 5. Running out of time does not change
    // the result, so stop checks isRunning again.
    while (isRunning() && limitMs > 0) {
        waitStep(10);
        limitMs -= 10;
    }
    return r;
}

int32_t Runnable::stop(int32_t limitMs) {
    if (!isRunning()) return 0;
    int32_t r = stopAndWait(limitMs);
    if (isRunning()) return abort();
    return r;
}
