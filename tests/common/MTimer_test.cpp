/*
 * These tests start CTimer objects with SetInterval and count calls to ThatTime while PumpUntil
 * and PumpFor dispatch this thread's messages. They check that a zero or negative interval stops a
 * timer and clears its slot. Repeating the same interval keeps the system timer id, and a
 * different interval replaces it. A destroyed timer stops ticking, and a handler may destroy its
 * own timer. A freed slot is reused without raising TimerHighWaterMark. When all kTimerSlots slots
 * are taken, one more start is refused with a NumberedError and that timer stays stopped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/MTimer.h"
#include "common/NumberedError.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

TEST(CTimer, TicksUntilStopped)
{
    CTimer timer;
    int ticks = 0;
    timer.ThatTime = [&] { ++ticks; };
    timer.SetInterval(10);
    EXPECT_EQ(timer.Interval(), 10);
    // Pumps for at most 5 s. ASSERT ends the test here if three ticks never arrive, so the stop
    // checks below never run on a timer that did not start.
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5s));

    timer.SetInterval(0);
    EXPECT_EQ(timer.Interval(), 0);
    // A stopped timer reports slot 0, which is the value a timer holding no slot gives.
    EXPECT_EQ(TimerSlotOf(timer), 0);
    const int stoppedAt = ticks;
    // 100 ms of pumping spans about ten of the old 10 ms intervals, so a timer that kept running
    // would have ticked.
    PumpFor(100ms);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(CTimer, SameIntervalKeepsTheSystemTimerAndAnotherOneReplacesIt)
{
    CTimer timer;
    timer.SetInterval(60000);
    // A 60 s interval does not fire during the test, so only the system id and the slot are
    // compared.
    const UINT_PTR first = TimerSystemIdOf(timer);
    const int slot = TimerSlotOf(timer);
    ASSERT_NE(first, 0u);

    timer.SetInterval(60000);
    EXPECT_EQ(TimerSystemIdOf(timer), first);
    EXPECT_EQ(TimerSlotOf(timer), slot);

    int ticks = 0;
    timer.ThatTime = [&] { ++ticks; };
    timer.SetInterval(10);
    EXPECT_NE(TimerSystemIdOf(timer), 0u);
    // A changed interval must give a system id that is both new and nonzero.
    EXPECT_NE(TimerSystemIdOf(timer), first);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }, 5s));
}

TEST(CTimer, NegativeIntervalOnAStoppedTimerDoesNothing)
{
    CTimer timer;
    timer.SetInterval(-5);
    EXPECT_EQ(timer.Interval(), 0);
    EXPECT_EQ(TimerSlotOf(timer), 0);

    timer.SetInterval(60000);
    timer.SetInterval(-5);  // a running timer stops
    EXPECT_EQ(timer.Interval(), 0);
    EXPECT_EQ(TimerSlotOf(timer), 0);
}

TEST(CTimer, ReleasingARunningTimerStopsIt)
{
    int ticks = 0;
    auto timer = std::make_unique<CTimer>();
    timer->ThatTime = [&] { ++ticks; };
    timer->SetInterval(10);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }, 5s));
    // Destroys the timer while it is still running.
    timer.reset();
    const int at = ticks;
    PumpFor(100ms);
    EXPECT_EQ(ticks, at);
}

TEST(CTimer, HandlerMayDestroyItsOwnTimer)
{
    auto timer = std::make_unique<CTimer>();
    int ticks = 0;
    timer->ThatTime = [&] {
        ++ticks;
        // The handler destroys the CTimer that is calling it. The pump that follows checks that no
        // second tick comes from the freed object.
        timer.reset();
    };
    timer->SetInterval(10);
    EXPECT_TRUE(PumpUntil([&] { return timer == nullptr; }, 5s));
    PumpFor(60ms);
    EXPECT_EQ(ticks, 1);
}

TEST(CTimer, FreedSlotIsTakenAgainAndTheMarkStays)
{
    CTimer a, b, c, d;
    a.SetInterval(60000);
    b.SetInterval(60000);
    c.SetInterval(60000);
    // The mark is taken after three starts, so the reuse below can be checked against it.
    const int mark = TimerHighWaterMark();
    const int freed = TimerSlotOf(b);
    EXPECT_LT(TimerSlotOf(a), freed);
    EXPECT_LT(freed, TimerSlotOf(c));

    b.SetInterval(0);
    d.SetInterval(60000);
    // b's slot lies between a's and c's. Once b stops, d gets that freed slot rather than a new
    // one, so the mark below does not grow.
    EXPECT_EQ(TimerSlotOf(d), freed);
    EXPECT_EQ(TimerHighWaterMark(), mark);
}

TEST(CTimer, TheHundredAndFirstTimerIsRefused)
{
    std::vector<std::unique_ptr<CTimer>> running;
    // Fills every slot with 60 s timers, which do not tick while the test runs.
    for (int i = 0; i < kTimerSlots; ++i) {
        running.push_back(std::make_unique<CTimer>());
        running.back()->SetInterval(60000);
    }
    EXPECT_EQ(TimerHighWaterMark(), kTimerSlots);

    int extraTicks = 0;
    CTimer extra;
    extra.ThatTime = [&] { ++extraTicks; };
    try {
        extra.SetInterval(10);
        ADD_FAILURE() << "no error for the 101st timer";
    } catch (const NumberedError& e) {
        // Number, description and source are all compared exactly as the refusal reports them.
        EXPECT_EQ(e.Number(), static_cast<std::int32_t>(0x80040000u | 13651u));
        EXPECT_EQ(e.Description(), L"No more than 10 timers allowed per class");
        EXPECT_EQ(e.Source(), L"common_MTimer_test.WindowProc");
    }
    // Refused means stopped: no system timer ticks on without a slot.
    EXPECT_EQ(extra.Interval(), 0);
    EXPECT_EQ(TimerSlotOf(extra), 0);
    PumpFor(60ms);
    EXPECT_EQ(extraTicks, 0);

    // One slot freed: the timer starts.
    running.pop_back();
    extra.SetInterval(10);
    EXPECT_NE(TimerSlotOf(extra), 0);
    EXPECT_TRUE(PumpUntil([&] { return extraTicks >= 1; }, 5s));
}

} // namespace
