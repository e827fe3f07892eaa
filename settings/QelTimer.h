// A timer a form can hold: Timer is raised every StartTimer interval until StopTimer.
#pragma once

#include <cstdint>
#include <functional>

#include "common/MTimer.h"

class QelTimer {
public:
    QelTimer();

    // A new interval above 0 replaces the running one; the interval already set changes
    // nothing (not even the phase); 0 or less stops. The timer's numbered errors (13651,
    // 13652) reach the caller.
    void StartTimer(std::int32_t IntervalMilliSec);
    void StopTimer();

    std::function<void()> Timer;

    std::int32_t Interval() const { return mTimer_.Interval(); }
    const CTimer& SystemTimer() const { return mTimer_; }

private:
    CTimer mTimer_;
};
