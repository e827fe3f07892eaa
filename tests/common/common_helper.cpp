// Test helper for the common modules.
//   common_helper log <tag> <count>      appends <count> entries "<tag> <i>" to the error log
//   common_helper window <title> <event> shows a window titled <title> until the named event
//                                        is set (at most 60 s)
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "common/ErrLog.h"

namespace {

int WriteEntries(const std::wstring& tag, int count)
{
    for (int i = 1; i <= count; ++i)
        WriteErrLog(tag + L" " + std::to_wstring(i));
    return 0;
}

int ShowWindowUntil(const std::wstring& title, const std::wstring& eventName)
{
    HANDLE quit = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (!quit)
        return 2;
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return 3;
    const DWORD deadline = ::GetTickCount() + 60000;
    for (;;) {
        const DWORD now = ::GetTickCount();
        if (static_cast<LONG>(deadline - now) <= 0)
            break;
        const DWORD r = ::MsgWaitForMultipleObjects(1, &quit, FALSE, deadline - now, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::DestroyWindow(hwnd);
    ::CloseHandle(quit);
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return 1;
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"log" && argc == 4)
        return WriteEntries(argv[2], _wtoi(argv[3]));
    if (mode == L"window" && argc == 4)
        return ShowWindowUntil(argv[2], argv[3]);
    return 1;
}
