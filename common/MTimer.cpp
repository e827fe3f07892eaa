#include "common/MTimer.h"

#include <array>

#include "common/NumberedError.h"

namespace {

// Running timers. A slot never owns its timer: a CTimer stops itself when it is destroyed,
// which empties its slot first.
std::array<CTimer*, kTimerSlots> g_slots{};
int g_highWaterMark = 0;  // highest slot number ever filled; never goes down

[[noreturn]] void RaiseTimerError(std::int32_t code)
{
    const wchar_t* text = L"";
    if (code == 13651)
        text = L"No more than 10 timers allowed per class";
    else if (code == 13652)
        text = L"Can't create system timer";
    RaiseComponentError(code, text);
}

int FirstFreeSlot()
{
    for (int i = 0; i < kTimerSlots; ++i)
        if (!g_slots[static_cast<size_t>(i)])
            return i + 1;
    return 0;
}

} // namespace

CTimer::~CTimer()
{
    if (interval_ > 0) {
        interval_ = 0;
        StopSystemTimer(*this);
    }
}

void CTimer::SetInterval(std::int32_t iIntervalA)
{
    if (iIntervalA >= 1) {
        if (iIntervalA == interval_)
            return;
        if (interval_ != 0)
            StopSystemTimer(*this);
        interval_ = iIntervalA;
        if (!StartSystemTimer(*this))
            RaiseTimerError(13652);
    } else if (interval_ > 0) {
        interval_ = 0;
        StopSystemTimer(*this);
    }
}

void CTimer::PulseTimer()
{
    // A copy, because the handler may destroy this timer (and with it ThatTime).
    const std::function<void()> handler = ThatTime;
    if (handler)
        handler();
}

bool StartSystemTimer(CTimer& timer)
{
    // A full table is refused before any system timer exists: a system timer without a slot
    // would tick for nothing until the process ends.
    const int slot = FirstFreeSlot();
    if (slot == 0) {
        timer.SetSystemTimerId(0);
        timer.interval_ = 0;
        RaiseTimerError(13651);
    }

    const UINT_PTR id = ::SetTimer(nullptr, 0, static_cast<UINT>(timer.Interval()), &SystemTimerProc);
    timer.SetSystemTimerId(id);
    if (id == 0) {
        timer.interval_ = 0;
        return false;
    }
    g_slots[static_cast<size_t>(slot - 1)] = &timer;
    if (slot > g_highWaterMark)
        g_highWaterMark = slot;
    return true;
}

bool StopSystemTimer(CTimer& timer)
{
    for (int i = 0; i < g_highWaterMark; ++i) {
        CTimer*& slot = g_slots[static_cast<size_t>(i)];
        if (slot == &timer) {
            ::KillTimer(nullptr, timer.SystemTimerId());
            slot = nullptr;
            return true;
        }
    }
    return false;
}

void CALLBACK SystemTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    for (int i = 0; i < g_highWaterMark; ++i) {
        CTimer* timer = g_slots[static_cast<size_t>(i)];
        if (timer && timer->SystemTimerId() == id) {
            timer->PulseTimer();
            return;
        }
    }
}

int TimerSlotOf(const CTimer& timer)
{
    for (int i = 0; i < g_highWaterMark; ++i)
        if (g_slots[static_cast<size_t>(i)] == &timer)
            return i + 1;
    return 0;
}

UINT_PTR TimerSystemIdOf(const CTimer& timer)
{
    return TimerSlotOf(timer) != 0 ? timer.SystemTimerId() : 0;
}

int TimerHighWaterMark()
{
    return g_highWaterMark;
}
