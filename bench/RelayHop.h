// The relay hop as the benchmarks measure it: a real Orskel.exe of instance n, started here on a
// block of events made here, carries each SetEvent of this program to a window of this program.
// Borrows the block's names, so no Velmora system may run at the same time.
#pragma once

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WindowMark.h"
#include "manager/relay/cOrskel.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <string>
#include <vector>

namespace relayhop {

inline int g_Arrived = 0;

inline LRESULT CALLBACK Receive(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        ++g_Arrived;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs messages until the count of arrivals reaches target; false after the time is up.
inline bool WaitArrival(int target, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (g_Arrived < target) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (g_Arrived >= target)
            break;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT | QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    }
    return true;
}

// Milliseconds from SetEvent to the WM_COPYDATA: the first signal of a relay that has started and
// settled, and each signal after the warm-up. Fewer than asked when signals stopped arriving;
// none (and first < 0) when the relay could not start.
struct Times {
    double first = -1.0;
    std::vector<double> later;
};

inline Times Measure(int instance, int signals, int warmUp)
{
    InitEventNames();
    const int first = EventIndex(instance, 1);
    std::vector<UniqueHandle> events;
    for (int i = 0; i < EventBlockSize(instance); ++i)
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(first + i).c_str()));

    WNDCLASSW wc{};
    wc.lpfnWndProc = Receive;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoraRelayHop";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    SetWindowMark(window, instance);

    Times times;
    const testsupport::Process relay =
        testsupport::StartProcess(testsupport::BinFolder() + L"\\Orskel.exe", L" " + std::to_wstring(instance));
    if (!relay.handle) {
        DestroyWindow(window);
        return times;
    }
    // The relay waits for its first signal long before it comes, as in the running system.
    Sleep(1000);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int before = g_Arrived;
    for (int i = 0; i < warmUp + signals; ++i) {
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        SetEvent(events[0].get());
        if (!WaitArrival(before + i + 1, 5000))
            break;
        QueryPerformanceCounter(&t1);
        const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (i == 0)
            times.first = ms;
        if (i >= warmUp)
            times.later.push_back(ms);
    }

    // The relay's own stop: deliver it, let the window go, and the relay ends.
    SetEvent(events[static_cast<size_t>(ShutdownEventIndex(instance) - first)].get());
    WaitArrival(g_Arrived + 1, 5000);
    DestroyWindow(window);
    if (WaitForSingleObject(relay.handle.get(), 5000) != WAIT_OBJECT_0)
        TerminateProcess(relay.handle.get(), 1);
    return times;
}

} // namespace relayhop
