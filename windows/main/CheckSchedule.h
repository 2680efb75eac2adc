#pragma once
// The automatic-check timer's arithmetic: one period P for all mailboxes
// (the greatest common divisor of their intervals and 60 seconds), ticks of
// at most 60 seconds, and per mailbox a countdown that each completed period
// brings down by P. The main window owns the real timer; this only counts.

#include <cstdint>
#include <vector>

class CheckSchedule {
public:
    // P from every configured interval (0 = never, ignored); 60 when none.
    // Elapsed and step become 0.
    void computePeriod(const std::vector<int32_t>& intervals);
    int32_t period() const { return period_; }
    int32_t step() const { return step_; }
    int32_t elapsed() const { return elapsed_; }
    bool isRunning() const { return running_; }

    // elapsed = 0, then arm. The timer's period in ms, 0 = off.
    int32_t start();
    void stop();
    // A tick of the timer: true when the period is complete. The timer's new
    // period (ms, 0 = off) in rearmMs.
    bool tick(int32_t& rearmMs);

    // A mailbox's countdown after a completed period; due when it reaches 0.
    static int32_t countDown(int32_t countdown, int32_t step) { return countdown > step ? countdown - step : 0; }

private:
    int32_t arm();
    int32_t period_ = 60;
    int32_t elapsed_ = 0;
    int32_t step_ = 0;
    bool running_ = false;
};
