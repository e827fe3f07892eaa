/*
 * Tests QelTimer, whose Timer callback fires while this thread's messages are pumped until
 * StopTimer. StartTimer keeps, replaces or stops the system timer behind it depending on the
 * interval given. TimerSystemIdOf and TimerSlotOf read that system timer's id and slot, and the
 * tests expect 0 from them once the timer is stopped.
 */
#include <gtest/gtest.h>

#include "common/MTimer.h"
#include "settings/QelTimer.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(QelTimer, RaisesTimerUntilStopped)
{
    QelTimer timer;
    int ticks = 0;
    timer.Timer = [&] { ++ticks; };
    timer.StartTimer(20);
    // Ticks come only while messages are pumped; at 20 ms three take about 60 ms.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return ticks >= 3; }, 5000));
    timer.StopTimer();
    const int seen = ticks;
    // 150 ms covers more than seven 20 ms intervals, so a timer still running would tick again.
    testsupport::PumpFor(150);
    EXPECT_EQ(ticks, seen);
    EXPECT_EQ(TimerSystemIdOf(timer.SystemTimer()), 0u);
}

TEST(QelTimer, IntervalChangesFollowTheTimer)
{
    QelTimer timer;
    timer.StopTimer();  // stopping a stopped timer does nothing
    EXPECT_EQ(timer.Interval(), 0);

    timer.StartTimer(500);
    const UINT_PTR first = TimerSystemIdOf(timer.SystemTimer());
    ASSERT_NE(first, 0u);
    timer.StartTimer(500);  // the same interval keeps the running timer, phase and all
    EXPECT_EQ(TimerSystemIdOf(timer.SystemTimer()), first);
    EXPECT_EQ(TimerSlotOf(timer.SystemTimer()) > 0, true);

    timer.StartTimer(250);
    EXPECT_EQ(timer.Interval(), 250);
    const UINT_PTR second = TimerSystemIdOf(timer.SystemTimer());
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first) << "the 500 ms system timer still runs the control";
    // KillTimer with a null window fails for an id that is no longer live, which shows the 500 ms
    // timer was stopped when the interval changed.
    EXPECT_FALSE(KillTimer(nullptr, first)) << "the 500 ms system timer was left running";

    // Zero and a negative interval both stop the timer and leave no slot.
    for (int stop : {0, -5}) {
        timer.StartTimer(250);
        timer.StartTimer(stop);
        EXPECT_EQ(timer.Interval(), 0);
        EXPECT_EQ(TimerSlotOf(timer.SystemTimer()), 0);
    }
}

}  // namespace
