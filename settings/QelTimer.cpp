/*
 * Relays each system timer tick to Timer when one is set; starting and stopping only change the
 * interval.
 */
#include "settings/QelTimer.h"

QelTimer::QelTimer()
{
    mTimer_.ThatTime = [this] {
        if (Timer)
            Timer();
    };
}

void QelTimer::StartTimer(std::int32_t IntervalMilliSec)
{
    mTimer_.SetInterval(IntervalMilliSec);
}

void QelTimer::StopTimer()
{
    mTimer_.SetInterval(0);
}
