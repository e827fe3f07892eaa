// The whole system without a screen: start-up marks, a switch announced by a hot key with its
// thumbnail on the clipboard, and the stop. (The capture is black here; the screen test checks
// its pixels. Wine's clipboard bridge to X, one per desktop, reshuffles the clipboard under a
// screen, so other clipboard data is checked here.)

#include "SystemFixture.h"

namespace {

using namespace systemtest;

TEST_F(System, EveryDesktopHasItsMarkedSwitcherWindow)
{
    for (int n = 1; n <= 4; ++n) {
        const FoundWindow w = FindSwitcher(n);
        EXPECT_TRUE(w.marked) << n;
        EXPECT_EQ(w.caption, L"Tarvel" + std::to_wstring(n));
        EXPECT_FALSE(IsWindowVisible(w.window)) << "the preview stays hidden";
    }
    EXPECT_EQ(started.size(), 9u) << "four switchers and five relays";
    EXPECT_EQ(ReadLog(), logBefore);
}

TEST_F(System, AHotKeyMakesTheSwitcherPublishItsThumbnailAndSwitch)
{
    PutText("kept across the switch");
    DWORD sequence = GetClipboardSequenceNumber();
    HotKey(3); // desktop 1 is shown: switcher 1 captures, asks for desktop 3 and publishes
    ASSERT_TRUE(WaitForPublish(sequence)) << "switcher 1 published nothing";
    // Under Wine a read soon after the publish can miss the text for a moment (more so under
    // load); a switcher that dropped it would leave it missing for good.
    ClipboardContents c;
    PumpUntil(
        [&] {
            c = ReadClipboard();
            return c.text == "kept across the switch";
        },
        5000);
    EXPECT_EQ(static_cast<std::int64_t>(c.block.size()), thumbBytes);
    EXPECT_EQ(c.text, "kept across the switch");

    // Only when the manager now shows desktop 3 does hot key 1 reach switcher 3, which
    // publishes; on desktop 1 the same key would only beep.
    PumpUntil([] { return false; }, 300);
    sequence = GetClipboardSequenceNumber();
    HotKey(1);
    EXPECT_TRUE(WaitForPublish(sequence)) << "the switch to desktop 3 did not happen";
    EXPECT_EQ(ReadLog(), logBefore) << "the error log changed";
}

TEST_F(System, ShutdownEventsEndEveryProcessOfTheSystem)
{
    ASSERT_EQ(started.size(), 9u);
    EXPECT_TRUE(Shutdown()) << "a process of the system is still running";
    EXPECT_EQ(ReadLog(), logBefore);
}

} // namespace
