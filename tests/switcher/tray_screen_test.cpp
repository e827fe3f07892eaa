// The tray icon on a real taskbar: the control's add and removal, and the switcher's icon
// coming back when the taskbar announces itself again.

#include "switcher/Qel_SysTray.h"
#include "switcher/mainW.h"

#include "common/EventNames.h"
#include "common/Handles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// True while the shell holds an icon for the record's window and id.
bool IconShown(const NOTIFYICONDATAA& record)
{
    NOTIFYICONDATAA probe = record;
    return Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
}

using testsupport::Pump;

// Wine's shell brings up its taskbar a moment after the first window of a fresh prefix.
HWND WaitForTaskbar()
{
    HWND taskbar = nullptr;
    testsupport::PumpUntil([&] { return (taskbar = FindWindowA("Shell_TrayWnd", nullptr)) != nullptr; }, 10000);
    return taskbar;
}

TEST(TrayScreen, TheControlAddsItsIconAndTakesItAwayWhenItEnds)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(WaitForTaskbar(), nullptr) << "no taskbar on this screen";
    NOTIFYICONDATAA record{};
    {
        Qel_SysTray tray(owner);
        tray.SetIcon(LoadIconW(nullptr, IDI_APPLICATION));
        tray.SetToolTip(L"Velmora2");
        EXPECT_TRUE(tray.Add());
        record = tray.Record();
        EXPECT_TRUE(IconShown(record));
        tray.Remove();
        EXPECT_FALSE(IconShown(record));
        EXPECT_TRUE(tray.Add()) << "a removed icon can come back";
    }
    EXPECT_FALSE(IconShown(record)) << "the control's end left its icon behind";
    DestroyWindow(owner);
}

TEST(TrayScreen, TheSwitchersIconReturnsWithTaskbarCreated)
{
    InitEventNames();
    if (UniqueHandle probe(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(1).c_str())); probe)
        GTEST_SKIP() << "another program holds the system's events";
    std::array<UniqueHandle, kEventCount> events;
    for (int i = 1; i <= kEventCount; ++i)
        events[static_cast<size_t>(i - 1)].reset(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));

    auto form = std::make_unique<mainW>(L" 1");
    ASSERT_TRUE(form->LoadForm());
    ASSERT_FALSE(form->StartFailed());
    Pump();
    const NOTIFYICONDATAA record = form->SysTray().Record();
    EXPECT_EQ(form->SysTray().ToolTip(), L"Velmora2");
    EXPECT_NE(record.hIcon, nullptr) << "the digit icon of desktop 1";
    ASSERT_TRUE(IconShown(record)) << "no icon after start-up";

    // A restarted taskbar has lost every icon and says so to every top-level window.
    NOTIFYICONDATAA gone = record;
    Shell_NotifyIconA(NIM_DELETE, &gone);
    ASSERT_FALSE(IconShown(record));
    SendMessageW(form->hWnd(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    Pump();
    EXPECT_TRUE(IconShown(record)) << "the icon did not come back";

    form.reset();
    EXPECT_FALSE(IconShown(record)) << "unloading left the icon behind";
}

} // namespace
