// Start and Shutdown of the settings window with the real manager: the whole system comes up,
// a second Start says it runs, Shutdown ends every process, and a Shutdown with nothing
// running says it failed.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WindowMark.h"
#include "controls/frmFakeToolTip.h"
#include "forms/MsgBox.h"
#include "settings/mainWin.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ChildrenOf;

// Every process below this one, deepest first.
void Descendants(DWORD parent, std::vector<DWORD>& out)
{
    for (DWORD id : ChildrenOf(parent)) {
        Descendants(id, out);
        out.push_back(id);
    }
}

// Whatever is left of the system this test started ends with the test, by process id: the
// marked manager and every process below it.
struct EndLeftovers {
    ~EndLeftovers()
    {
        const HWND manager = FindMarkedWindow(kManagerOwner);
        if (!manager)
            return;
        DWORD managerId = 0;
        GetWindowThreadProcessId(manager, &managerId);
        std::vector<DWORD> ids;
        Descendants(managerId, ids);
        ids.push_back(managerId);
        for (DWORD id : ids) {
            UniqueHandle p(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
            if (p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) {
                TerminateProcess(p.get(), 99);
                WaitForSingleObject(p.get(), 5000);
            }
        }
    }
};

bool AllEventsGone()
{
    for (int i = 1; i <= kEventCount; ++i)
        if (UniqueHandle e(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(i).c_str())); e)
            return false;
    return true;
}

TEST(SettingsWithTheSystem, StartAndShutdownTheWholeSystem)
{
    InitEventNames();
    if (!AllEventsGone())
        GTEST_SKIP() << "a system is already running in this prefix";
    forms::SetMsgBoxAnswerer([](const forms::MsgBoxRequest&) { return IDOK; });
    EndLeftovers endLeftovers;
    mainWin window;
    ASSERT_TRUE(window.Open());
    frmFakeToolTip& tip = frmFakeToolTip::DefaultInstance();
    ASSERT_TRUE(window.cmdStart().Enabled());

    window.cmdStart_Click();
    EXPECT_FALSE(tip.Visible()) << tip.Text();
    EXPECT_FALSE(window.cmdStart().Enabled());
    EXPECT_TRUE(window.cmdStop().Enabled());

    // The manager, then its four switchers and five relays.
    std::vector<UniqueHandle> processes;
    std::vector<UniqueHandle> shells;  // explorers on desktops without a taskbar: never the system's to stop
    DWORD managerId = 0;
    // Found by its window's mark: process ids are reused, so a parent id alone can mislead.
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            const HWND manager = FindMarkedWindow(kManagerOwner);
            if (!manager)
                return false;
            GetWindowThreadProcessId(manager, &managerId);
            return ChildrenOf(managerId).size() >= 9;
        },
        60000))
        << "the system did not come up: " << ChildrenOf(managerId).size() << " started by the manager";
    processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, managerId));
    for (DWORD id : ChildrenOf(managerId)) {
        processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
        for (DWORD shell : ChildrenOf(id))
            shells.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, shell));
    }
    EXPECT_EQ(processes.size(), 10u);
    // Let every switcher finish its start-up before it is asked to stop.
    testsupport::PumpUntil([] { return !AllEventsGone(); }, 10000);
    testsupport::PumpFor(3000);

    window.cmdStop().SetEnabled(false);
    window.cmdStart().SetEnabled(true);
    window.cmdStart_Click();
    EXPECT_TRUE(tip.Visible());
    EXPECT_EQ(tip.Text(), L"Velmora2 is already running. (Click to close message)");
    EXPECT_FALSE(window.cmdStart().Enabled());
    EXPECT_TRUE(window.cmdStop().Enabled());

    tip.Hide();
    window.cmdStop_Click();
    EXPECT_FALSE(tip.Visible()) << tip.Text();
    EXPECT_TRUE(window.cmdStart().Enabled());
    EXPECT_FALSE(window.cmdStop().Enabled());
    for (UniqueHandle& p : processes) {
        const bool ended = testsupport::PumpUntil([&] { return WaitForSingleObject(p.get(), 0) == WAIT_OBJECT_0; },
                                                  15000);
        EXPECT_TRUE(ended) << "a process of the system stayed";
        if (!ended)
            TerminateProcess(p.get(), 99);
    }
    for (UniqueHandle& p : shells) {
        TerminateProcess(p.get(), 0);
        WaitForSingleObject(p.get(), 5000);
    }

    window.cmdStop_Click();
    EXPECT_TRUE(tip.Visible());
    EXPECT_EQ(tip.Text(), L"Failed to shutdown parts of Velmora2. (Click to close message)");
    window.Unload();
    forms::SetMsgBoxAnswerer(nullptr);
}

}  // namespace
