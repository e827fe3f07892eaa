// MTimer and CTimer: windowless callback timers. A CTimer fires ThatTime on its owner's
// thread every Interval milliseconds until Interval is set to 0. All timers of a process
// share one system-timer callback and a table of 100 slots.
#pragma once

#include <windows.h>

#include <any>
#include <cstdint>
#include <functional>

class CTimer {
public:
    CTimer() = default;
    // Stops the timer: a system timer must never outlive the object it calls.
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Free data that the owner stores with the timer.
    std::any Item;

    // Raised at each tick. The handler may change the Interval or destroy the timer.
    std::function<void()> ThatTime;

    std::int32_t Interval() const noexcept { return interval_; }
    // 1 or more starts the timer (or restarts it at a new interval; the same interval
    // changes nothing); 0 or less stops it. Raises NumberedError 13652 "Can't create system
    // timer" (the interval is then 0) or 13651 when all 100 slots are in use (the timer is
    // then stopped too).
    void SetInterval(std::int32_t iIntervalA);

    // Raises ThatTime once.
    void PulseTimer();

private:
    friend bool StartSystemTimer(CTimer& timer);
    friend bool StopSystemTimer(CTimer& timer);
    friend UINT_PTR TimerSystemIdOf(const CTimer& timer);
    friend void CALLBACK SystemTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    UINT_PTR SystemTimerId() const noexcept { return systemTimerId_; }
    void SetSystemTimerId(UINT_PTR id) noexcept { systemTimerId_ = id; }

    std::int32_t interval_ = 0;
    UINT_PTR systemTimerId_ = 0;
};

constexpr int kTimerSlots = 100;

// Creates the system timer for the timer's Interval and puts the timer into the table.
// False when SetTimer fails (the interval is then 0). Raises 13651 "No more than 10 timers
// allowed per class" when the table is full, after killing the new system timer.
bool StartSystemTimer(CTimer& timer);

// Kills the timer's system timer and empties its slot; True when a slot was found.
bool StopSystemTimer(CTimer& timer);

// The timer procedure given to SetTimer.
void CALLBACK SystemTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// The table's state, for diagnostics and tests: the slot (1 to 100) that holds the timer,
// or 0; the system timer id the timer runs under, or 0; and the highest slot number ever
// filled.
int TimerSlotOf(const CTimer& timer);
UINT_PTR TimerSystemIdOf(const CTimer& timer);
int TimerHighWaterMark();
