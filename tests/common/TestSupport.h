// Small helpers shared by the tests of the common modules: pumping messages, starting the
// helper program beside the test and waiting for it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "common/Handles.h"

namespace testsupport {

// Dispatches messages until done() is true or the time is up; true when done() became true.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                                    QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

// A plain top-level (or owned) window of a class with the given procedure; the class is
// registered on first use of its name.
inline HWND MakeTestWindow(const wchar_t* className, WNDPROC proc, HWND owner = nullptr)
{
    WNDCLASSW wc{};
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), className, &wc)) {
        wc = WNDCLASSW{};
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        ::RegisterClassW(&wc);
    }
    return ::CreateWindowExW(0, className, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// Dispatches messages for the given time.
inline void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// The folder of the running test program, ending in a backslash.
inline std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Starts the helper program beside the test with the given arguments; the process handle,
// or an empty one.
inline UniqueHandle StartHelper(const std::wstring& arguments)
{
    const std::wstring exe = ProgramFolder() + L"common_helper.exe";
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return UniqueHandle();
    ::CloseHandle(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

// Ends a helper that is still running (by its handle) and waits for it.
inline void EndHelper(const UniqueHandle& process)
{
    if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.get(), 99);
        ::WaitForSingleObject(process.get(), 10000);
    }
}

} // namespace testsupport
