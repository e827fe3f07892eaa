// Helpers that the test programs of every area share: where the programs are, running the
// thread's messages while waiting, a plain window, and starting and ending other processes by
// their handle or id (never by name).
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/Handles.h"
#include "common/StartProgram.h"
#include "common/WindowMark.h"

namespace testsupport {

// The folder of the running test program, where every program of the build lies too; no
// trailing backslash.
inline std::wstring BinFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder.resize(folder.find_last_of(L"\\/"));
    return folder;
}

// Runs the messages that are waiting now.
inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the thread's messages until the condition holds or the time is up; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Pump();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 10)),
                                  QS_ALLINPUT);
    }
}

inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    return PumpUntil(done, std::chrono::milliseconds(timeoutMs));
}

inline void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

inline void PumpFor(DWORD ms)
{
    PumpFor(std::chrono::milliseconds(ms));
}

// Drops the WM_QUIT that unloading a program's last form posts, so that the next pump runs on.
inline void DrainQuit()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// A plain top-level (or owned) window of a class with the given procedure; the class is
// registered on first use of its name.
inline HWND MakeTestWindow(const wchar_t* className, WNDPROC proc, HWND owner = nullptr)
{
    WNDCLASSW wc{};
    if (!GetClassInfoW(GetModuleHandleW(nullptr), className, &wc)) {
        wc = WNDCLASSW{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
    }
    return CreateWindowExW(0, className, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

struct Process {
    UniqueHandle handle;
    DWORD id = 0;
};

// Starts a program with exactly the given command line (empty: its quoted path), on our
// desktop or the one named.
inline Process StartProcess(const std::wstring& path, const std::wstring& commandLine = {},
                            const wchar_t* desktop = nullptr)
{
    ProgramStart how;
    how.commandLine = commandLine;
    if (desktop)
        how.desktop = desktop;
    Process p;
    p.handle = StartProgram(path, how, &p.id);
    return p;
}

// Starts a program of the build folder with the given arguments.
inline Process StartBeside(const std::wstring& exeName, const std::wstring& arguments)
{
    const std::wstring path = BinFolder() + L"\\" + exeName;
    return StartProcess(path, L"\"" + path + L"\" " + arguments);
}

// Starts a program of the build folder with its standard handles on NUL: a process that outlives
// the test must not keep the test runner waiting for the end of its output.
inline Process StartWithoutOutput(const std::wstring& exeName)
{
    const std::wstring path = BinFolder() + L"\\" + exeName;
    std::wstring commandLine = L"\"" + path + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
    PROCESS_INFORMATION pi{};
    Process p;
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        UniqueHandle thread(pi.hThread);
        p.handle.reset(pi.hProcess);
        p.id = pi.dwProcessId;
    }
    return p;
}

// Ends a process that is still running, by its handle, and waits for it.
inline void EndProcess(const UniqueHandle& process)
{
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 99);
        WaitForSingleObject(process.get(), 10000);
    }
}

// Ends a process by its id, and waits for it.
inline void EndById(DWORD id)
{
    UniqueHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (h) {
        TerminateProcess(h.get(), 99);
        WaitForSingleObject(h.get(), 5000);
    }
}

// When the process was created, as a FILETIME value; 0 when it cannot be asked.
inline uint64_t ProcessCreationTime(DWORD id)
{
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return 0;
    return uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime;
}

// Ids of the running processes whose parent is the given process; with a program file name, only
// those that run it. A process keeps the id of its parent after the parent ended, and ids are
// used again at once (under Wine above all): a process older than the parent is the child of an
// earlier holder of the id, such as the desktop process a program of another test started.
inline std::vector<DWORD> ChildrenOf(DWORD parent, const wchar_t* exeName = nullptr)
{
    std::vector<DWORD> ids;
    if (parent == 0)
        return ids;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap)
        return ids;
    const uint64_t parentCreated = ProcessCreationTime(parent);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry)) {
        if (entry.th32ParentProcessID != parent || entry.th32ProcessID == parent ||
            (exeName && lstrcmpiW(entry.szExeFile, exeName) != 0))
            continue;
        if (parentCreated != 0 && ProcessCreationTime(entry.th32ProcessID) < parentCreated)
            continue;
        ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

// A visible top-level window of the process (with that caption, when one is given), or 0.
inline HWND FindVisibleWindow(DWORD processId, const std::wstring& caption = {})
{
    struct Search {
        DWORD processId;
        const std::wstring& caption;
        HWND found;
    } search{processId, caption, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != s->processId || !IsWindowVisible(w))
                return TRUE;
            if (!s->caption.empty()) {
                wchar_t text[256] = {};
                GetWindowTextW(w, text, 256);
                if (s->caption != text)
                    return TRUE;
            }
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window that bears switcher n's mark on the switcher's desktop ("Default" for 1, "desk2" to
// "desk4" for the others), or 0.
inline HWND FindSwitcherWindow(int n)
{
    const std::wstring name = n == 1 ? L"Default" : L"desk" + std::to_wstring(n);
    HDESK desk = OpenDesktopW(name.c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
    if (!desk)
        return nullptr;
    const HWND window = FindMarkedWindow(n, 0, desk);
    CloseDesktop(desk);
    return window;
}

}  // namespace testsupport
