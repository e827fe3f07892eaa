// The road of one switch: from a hot key posted to the real manager to the switcher's thumbnail
// on the clipboard (manager -> relay -> switcher: capture, switch request, resample, publish).
// Starts Velmora2.exe from its own folder, alternates the hot keys of desktops 2 and 1, and
// stops the system by its events at the end. Median and 90th percentile over repeated switches.

#include "common/EventNames.h"
#include "common/Handles.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND FindManager()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            if (GetPropA(w, "Velmora2_APP5") == reinterpret_cast<HANDLE>(1)) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool SwitcherReady(int n)
{
    const std::wstring name = n == 1 ? L"Default" : L"desk" + std::to_wstring(n);
    HDESK desk = OpenDesktopW(name.c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
    if (!desk)
        return false;
    struct Search {
        std::string mark;
        bool found = false;
    } search{"Velmora2_APP" + std::to_string(n)};
    EnumDesktopWindows(
        desk,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            s->found = GetPropA(w, s->mark.c_str()) != nullptr;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    CloseDesktop(desk);
    return search.found;
}

std::vector<DWORD> ChildrenOf(DWORD parent)
{
    std::vector<DWORD> ids;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry))
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent)
            ids.push_back(entry.th32ProcessID);
    return ids;
}

bool ThumbnailOnClipboard(UINT format)
{
    if (!OpenClipboard(nullptr))
        return false;
    const bool present = GetClipboardData(format) != nullptr;
    CloseClipboard();
    return present;
}

} // namespace

int main()
{
    constexpr int kSwitches = 40;
    InitEventNames();
    wchar_t path[MAX_PATH];
    std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    exe = exe.substr(0, exe.find_last_of(L"\\/")) + L"\\Velmora2.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %ls\n", exe.c_str());
        return 1;
    }
    UniqueHandle manager(pi.hProcess), thread(pi.hThread);

    HWND managerWindow = nullptr;
    for (int waited = 0; waited < 300; ++waited) {
        managerWindow = FindManager();
        if (managerWindow && SwitcherReady(1) && SwitcherReady(2) && SwitcherReady(3) && SwitcherReady(4))
            break;
        managerWindow = nullptr;
        Sleep(100);
    }
    std::vector<UniqueHandle> processes;
    for (DWORD id : ChildrenOf(pi.dwProcessId)) {
        processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
        for (DWORD shell : ChildrenOf(id))
            processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, shell));
    }

    std::vector<double> times;
    const UINT format = RegisterClipboardFormatW(L"qelware_velmora2");
    if (managerWindow) {
        Sleep(1000); // let the relays settle
        for (int i = 0; i < kSwitches; ++i) {
            const DWORD before = GetClipboardSequenceNumber();
            const auto t0 = std::chrono::steady_clock::now();
            PostMessageW(managerWindow, WM_HOTKEY, i % 2 == 0 ? 2 : 1, 0);
            bool published = false;
            while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
                if (GetClipboardSequenceNumber() != before && ThumbnailOnClipboard(format)) {
                    published = true;
                    break;
                }
                Sleep(0);
            }
            if (published)
                times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            Sleep(300); // the receivers read the block before the next switch
        }
    } else {
        std::printf("the system did not come up\n");
    }

    for (int i : {54, 10, 22, 34, 46}) {
        UniqueHandle e(OpenEventA(EVENT_MODIFY_STATE, FALSE, GetEventName(i).c_str()));
        if (e)
            SetEvent(e.get());
    }
    if (WaitForSingleObject(manager.get(), 10000) != WAIT_OBJECT_0)
        TerminateProcess(manager.get(), 99);
    for (UniqueHandle& p : processes)
        if (p && WaitForSingleObject(p.get(), 5000) != WAIT_OBJECT_0)
            TerminateProcess(p.get(), 0); // a shell a switcher started: the system never stops it

    if (times.empty()) {
        std::printf("switcher_road_bench: no thumbnail was published\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("switcher_road_bench: hot key to published thumbnail median %.2f ms, p90 %.2f ms over %zu of %d switches\n",
                times[times.size() / 2], times[times.size() * 9 / 10], times.size(), kSwitches);
    return 0;
}
