/*
 * Passes start, stop and terminate calls on to the member threads, then to the group's own
 * Runnable base. Null entries are skipped. Whether the group is running is worked out from the
 * members at each call, so an empty group never is.
 */
#include "base/ThreadGroup.h"

#include "base/WaitStep.h"

int32_t ThreadGroup::start() {
    int32_t result = 0;
    for (int32_t i = 0; i < members_.count(); ++i) {
        auto* t = members_.get<Thread>(i);
        if (t && !t->isRunning()) {
            // A failure does not end the loop: the remaining members are still tried, and the
            // first nonzero result is the one returned.
            int32_t r = t->start();
            if (r != 0 && result == 0) result = r;
        }
    }
    Runnable::start();
    return result;
}

int32_t ThreadGroup::abort() {
    for (int32_t i = 0; i < members_.count(); ++i) {
        auto* t = members_.get<Thread>(i);
        // terminate does not wait, so member threads may still be unwinding on return.
        if (t && t->isRunning()) t->terminate();
    }
    Runnable::abort();
    return 0;
}

int32_t ThreadGroup::stopAndWait(int32_t limitMs) { return Runnable::stopAndWait(limitMs); }

int32_t ThreadGroup::requestStop() {
    for (int32_t i = 0; i < members_.count(); ++i) {
        auto* t = members_.get<Thread>(i);
        if (t && t->isRunning()) t->requestStop();
    }
    return Runnable::requestStop();
}

bool ThreadGroup::isRunning() {
    for (int32_t i = 0; i < members_.count(); ++i) {
        auto* t = members_.get<Thread>(i);
        if (t && t->isRunning()) return true;
    }
    return false;
}

bool ThreadGroup::isAnyStopRequested() {
    for (int32_t i = 0; i < members_.count(); ++i) {
        auto* t = members_.get<Thread>(i);
        if (t && t->isStopRequested()) return true;
    }
    return false;
}
