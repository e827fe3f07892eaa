// The relay's round trip: from SetEvent in this process to the WM_COPYDATA that a real
// Orskel.exe delivers back to a window of this process. Prints the median and the 99th
// percentile over many signals, then a closing line.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "manager/cOrskel.h"

namespace {

constexpr int kInstance = 2;
constexpr int kSignals = 2000;
constexpr int kWarmUp = 50;

int g_arrived = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        ++g_arrived;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs messages until the count of arrivals reaches target; false after the time is up.
bool WaitArrival(int target, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (g_arrived < target) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (g_arrived >= target)
            break;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT | QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    }
    return true;
}

std::wstring BinFolder()
{
    wchar_t path[MAX_PATH];
    DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, len);
    folder.resize(folder.find_last_of(L"\\/"));
    return folder;
}

}  // namespace

int main()
{
    InitEventNames();
    const int first = cOrskel::FirstEvent(kInstance);
    std::vector<UniqueHandle> events;
    for (int i = 0; i < cOrskel::EventCount(kInstance); ++i)
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(first + i).c_str()));

    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoraRelayBench";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    SetPropA(window, cOrskel::WindowMark(kInstance).c_str(), reinterpret_cast<HANDLE>(1));

    const std::wstring relayPath = BinFolder() + L"\\Orskel.exe";
    std::wstring line = L" " + std::to_wstring(kInstance);
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(relayPath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &started)) {
        std::printf("relay round trip: cannot start Orskel.exe (error %lu)\n", GetLastError());
        return 1;
    }
    UniqueHandle relay(started.hProcess);
    UniqueHandle relayThread(started.hThread);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> ms;
    ms.reserve(kSignals);
    HANDLE signal = events[0].get();  // "Switcher2SwitchTo1"
    bool ok = true;
    for (int i = 0; i < kWarmUp + kSignals && ok; ++i) {
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        SetEvent(signal);
        ok = WaitArrival(i + 1, 5000);
        QueryPerformanceCounter(&t1);
        if (i >= kWarmUp)
            ms.push_back(1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(frequency.QuadPart));
    }

    // The relay's own stop: deliver it, let the window go, and the relay ends.
    SetEvent(events[cOrskel::ShutdownEvent(kInstance) - first].get());
    WaitArrival(g_arrived + 1, 5000);
    DestroyWindow(window);
    if (WaitForSingleObject(relay.get(), 5000) != WAIT_OBJECT_0)
        TerminateProcess(relay.get(), 1);

    if (!ok || ms.empty()) {
        std::printf("relay round trip: signals stopped arriving after %d\n", g_arrived);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, (ms.size() * 99) / 100)];
    std::printf("signals: %zu, min %.3f ms, max %.3f ms\n", ms.size(), ms.front(), ms.back());
    std::printf("relay round trip: median %.3f ms, 99th percentile %.3f ms over %zu signals\n", median, p99, ms.size());
    return 0;
}
