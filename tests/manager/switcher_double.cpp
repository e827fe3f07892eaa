// Plays a switcher for the manager's tests: started as " n", it marks a window the way a
// switcher does (caption "Tarvel" n, property "Velmora2_APP" n) and appends to
// "switcher<n>.log" beside itself one line per happening:
//   start <pid> <desktop> [<command line>]
//   data <byte count> [<bytes>]        for every WM_COPYDATA
//   end
// Like the real one it holds all 54 events while it runs, and unloads on its block's
// "ShutdownSwitcher" n.
#include <windows.h>

#include <string>
#include <vector>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WindowMark.h"

#include "DoubleLog.h"

namespace {

std::wstring g_logName;
std::string g_stopName;

void Append(const std::string& line)
{
    doublelog::Append(g_logName, line);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::string bytes(static_cast<const char*>(data->lpData), data->cbData);
        Append("data " + std::to_string(data->cbData) + " [" + bytes + "]");
        if (bytes == g_stopName)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    std::wstring line = GetCommandLineW();
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    const wchar_t digit = line.empty() ? L'0' : line.back();
    if (digit < L'1' || digit > L'4')
        return 1;
    const int n = digit - L'0';

    g_logName = L"switcher" + std::to_wstring(n) + L".log";
    g_stopName = "Local\\qelware_ShutdownSwitcher" + std::to_string(n);

    wchar_t desk[256] = L"";
    DWORD needed = 0;
    GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desk, sizeof(desk), &needed);
    Append("start " + std::to_string(GetCurrentProcessId()) + " " + doublelog::Utf8(desk) + " [" + doublelog::Utf8(GetCommandLineW()) +
           "]");

    InitEventNames();
    std::vector<UniqueHandle> events;
    for (int i = 1; i <= kEventCount; ++i) {
        events.emplace_back(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, GetEventName(i).c_str()));
        if (!events.back()) {
            Append("missing event " + GetEventName(i));
            return 3;
        }
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VelmoraSwitcherDouble";
    RegisterClassW(&wc);
    const std::wstring caption = L"Tarvel" + std::to_wstring(n);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, caption.c_str(), WS_POPUP, 0, 0, 10, 10,
                                  nullptr, nullptr, instance, nullptr);
    if (!window)
        return 2;
    SetWindowMark(window, n);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Append("end");
    return 0;
}
