/*
 * Counts seconds towards a shared check period, telling the timer's owner after each tick how long
 * to wait next.
 */
#include "windows/main/CheckSchedule.h"

#include <numeric>

void CheckSchedule::computePeriod(const std::vector<int32_t>& intervals) {
    int32_t p = 0;
    for (int32_t interval : intervals)
        if (interval > 0) p = std::gcd(p, interval);
    // Including 60 caps the period at a minute: intervals 90 and 150 give 30, 120 and 300 give 60.
    period_ = p > 0 ? std::gcd(p, 60) : 60;
    elapsed_ = 0;
    step_ = 0;
}

int32_t CheckSchedule::arm() {
    const int32_t remaining = period_ - elapsed_;
    if (remaining <= 0) {
        running_ = false;
        return 0;
    }
    step_ = remaining < 60 ? remaining : 60;
    running_ = true;
    return step_ * 1000;
}

int32_t CheckSchedule::start() {
    elapsed_ = 0;
    return arm();
}

void CheckSchedule::stop() {
    running_ = false;
    elapsed_ = 0;
}

bool CheckSchedule::tick(int32_t& rearmMs) {
    elapsed_ += step_;
    bool complete = false;
    if (elapsed_ >= period_) {
        elapsed_ = 0;
        complete = true;
    }
    // Arm after the reset above; with elapsed_ still at the period, nothing would remain and the
    // timer would go off.
    rearmMs = arm();
    return complete;
}
