// Tests that create or count the system's events share the prefix with the system tests of the
// manager and the switcher: they step aside while a system runs there.
#pragma once

#include <windows.h>

#include "common/EventNames.h"
#include "common/Handles.h"

inline bool SystemEventsPresent()
{
    InitEventNames();
    for (int i = 1; i <= kEventCount; ++i)
        if (UniqueHandle e(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(i).c_str())); e)
            return true;
    return false;
}

#define SKIP_WHILE_A_SYSTEM_RUNS()                                                                   \
    if (SystemEventsPresent())                                                                       \
    GTEST_SKIP() << "a system runs in this prefix"
