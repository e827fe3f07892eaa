/*
 * Keeps up to eight performance-counter moments; Start resets the count and takes the first.
 */
#include "switcher/cSwitchTimes.h"

#include <cstdio>

void cSwitchTimes::Start()
{
    count_ = 0;
    Mark();
}

void cSwitchTimes::Mark()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (count_ < moments_.size())
        moments_[count_++] = now.QuadPart;
}

void cSwitchTimes::Report(int OwnDesk, int Target) const
{
    char line[256];
    int used = std::snprintf(line, sizeof line, "Tarvel%d road %d:", OwnDesk, Target);
    // Appending stops once snprintf fails or the line is full, which keeps the write offset inside
    // the buffer.
    for (size_t i = 0; i < count_ && used > 0 && used < static_cast<int>(sizeof line); ++i)
        used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %lld", moments_[i]);
    OutputDebugStringA(line);
}
