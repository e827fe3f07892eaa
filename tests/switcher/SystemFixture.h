// The whole system as a test sees it from outside: the real manager starts four switchers and
// five relays; the test plays the user (hot keys posted to the manager) and watches windows,
// the clipboard, the error log and the processes. The system ends by its own events, and any
// process that stays is ended by its id.
#pragma once

#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WindowMark.h"
#include "switcher/modResize.h"

#include "ClipboardSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace systemtest {

using namespace cliptest;

using testsupport::ChildrenOf;
using testsupport::PumpUntil;

struct FoundWindow {
    HWND window = nullptr;
    std::wstring caption;
    bool marked = false;
};

// The window of desktop n that bears the switcher's property mark.
inline FoundWindow FindSwitcher(int n)
{
    const HWND window = testsupport::FindSwitcherWindow(n);
    if (!window)
        return {};
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    return FoundWindow{window, caption, true};
}

inline void PutText(const char* text)
{
    ASSERT_TRUE(PutOnClipboard(nullptr, text));
}

// A topmost window of one colour over the whole screen, above anything that came up with the
// system (such as the tray's own window), for as long as the object lives.
class ScreenCover {
public:
    explicit ScreenCover(COLORREF colour) : brush_(CreateSolidBrush(colour))
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = brush_.get();
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  wc.hInstance, nullptr);
        if (!window_)
            return;
        UpdateWindow(window_);
        PumpUntil([] { return false; }, 300);
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpUntil([] { return false; }, 300);
    }
    ~ScreenCover()
    {
        if (window_)
            DestroyWindow(window_);
        // The class holds this object's brush: it goes with it.
        UnregisterClassW(kClass, GetModuleHandleW(nullptr));
    }
    ScreenCover(const ScreenCover&) = delete;
    ScreenCover& operator=(const ScreenCover&) = delete;
    HWND Window() const { return window_; }

private:
    static constexpr const wchar_t* kClass = L"VelmoraScreenCover";
    UniqueBrush brush_;
    HWND window_ = nullptr;
};

// One running system: the manager and everything it started, ended by the system's own events
// and, should any process stay, by its id.
class System : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEventNames();
        if (UniqueHandle probe(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(1).c_str())); probe)
            GTEST_SKIP() << "a system is already running in this prefix";
        logBefore = ReadLog();
        testsupport::Process launched = testsupport::StartWithoutOutput(L"Velmora2.exe");
        ASSERT_TRUE(launched.handle);
        manager = std::move(launched.handle);
        managerId = launched.id;
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (!FindMarkedWindow(kManagerOwner))
                    return false;
                for (int n = 1; n <= 4; ++n)
                    if (!FindSwitcher(n).marked)
                        return false;
                return true;
            },
            30000))
            << "the manager and its four switchers did not come up";
        managerWindow = FindMarkedWindow(kManagerOwner);
        for (DWORD id : ChildrenOf(managerId)) {
            if (HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id))
                started.emplace_back(h);
            // The shells that switchers start on desktops without a taskbar; the system never
            // stops them, so the test does.
            for (DWORD shell : ChildrenOf(id))
                if (HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, shell))
                    shells.emplace_back(h);
        }
        thumbBytes = modResize::RowStride(ThumbSize(GetSystemMetrics(SM_CXSCREEN))) *
                     ThumbSize(GetSystemMetrics(SM_CYSCREEN));
    }

    void TearDown() override
    {
        if (!manager)
            return;
        Shutdown();
        for (UniqueHandle& p : started)
            if (WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT)
                TerminateProcess(p.get(), 99);
        if (WaitForSingleObject(manager.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(manager.get(), 99);
        for (UniqueHandle& p : shells)
            if (WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) {
                TerminateProcess(p.get(), 0);
                WaitForSingleObject(p.get(), 5000);
            }
    }

    // "Shutdown" and "ShutdownSwitcher1" to "4", as the settings program sets them. True when
    // every process of the system has ended.
    bool Shutdown()
    {
        for (int owner : {kManagerOwner, 1, 2, 3, 4}) {
            UniqueHandle e(OpenEventA(EVENT_MODIFY_STATE, FALSE, GetEventName(ShutdownEventIndex(owner)).c_str()));
            if (e)
                SetEvent(e.get());
        }
        const ULONGLONG end = GetTickCount64() + 15000;
        auto left = [&] { return static_cast<DWORD>(end > GetTickCount64() ? end - GetTickCount64() : 0); };
        bool allEnded = WaitForSingleObject(manager.get(), left()) == WAIT_OBJECT_0;
        for (UniqueHandle& p : started)
            allEnded = WaitForSingleObject(p.get(), left()) == WAIT_OBJECT_0 && allEnded;
        return allEnded;
    }

    static int ThumbSize(int screen) { return static_cast<int>(std::nearbyint((screen - 210) / 2.0)); }

    void HotKey(int id) { PostMessageW(managerWindow, WM_HOTKEY, static_cast<WPARAM>(id), 0); }

    // Waits until a switcher has put a new thumbnail on the clipboard.
    bool WaitForPublish(DWORD sequenceBefore, DWORD timeoutMs = 10000)
    {
        return PumpUntil(
            [&] {
                if (GetClipboardSequenceNumber() == sequenceBefore)
                    return false;
                return ReadClipboard().hasBlock;
            },
            timeoutMs);
    }

    UniqueHandle manager;
    DWORD managerId = 0;
    HWND managerWindow = nullptr;
    std::vector<UniqueHandle> started;
    std::vector<UniqueHandle> shells;
    std::string logBefore;
    std::int64_t thumbBytes = 0;
};

} // namespace systemtest
