// The switcher form in this process, with the system's 54 events made by the test: start-up
// marks and failures, the reaction to each event name of its block, and both ends of the
// thumbnail exchange through the clipboard.

#include "switcher/mainW.h"

#include "SwitcherFixture.h"
#include "tests/support/DebugListener.h"

#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WinAPIError.h"
#include "switcher/modResize.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace switchertest;

// The fixture's form must carry its desktop number in the caption and in a window property set to
// 1. It must also stay hidden and report desktop 1 as its own.
TEST_F(Switcher1, MarksItsWindowWithCaptionAndProperty)
{
    EXPECT_EQ(form->Caption(), L"Tarvel1");
    EXPECT_EQ(GetPropA(form->hWnd(), "Velmora2_APP1"), reinterpret_cast<HANDLE>(1));
    EXPECT_FALSE(IsWindowVisible(form->hWnd()));
    EXPECT_EQ(form->OwnDesk(), 1);
}

// Width and height come from mainW::ThumbSizeFor, applied to the screen's width and height. Images
// 1 to 4 are each checked.
TEST_F(Switcher1, ThumbnailImagesStartWhiteAtTheThumbnailSize)
{
    EXPECT_EQ(form->ThumbWidth(), mainW::ThumbSizeFor(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(form->ThumbHeight(), mainW::ThumbSizeFor(GetSystemMetrics(SM_CYSCREEN)));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(form->ThumbDC(k).Width(), form->ThumbWidth());
        // Inside the frame that the layout draws.
        EXPECT_EQ(GetPixel(form->ThumbDC(k).hDC(), 2, 2), RGB(255, 255, 255));
        // The far corner is probed at width - 3 and height - 3, mirroring the probe at (2, 2).
        // Both probes therefore stay off the outer two pixels on every side.
        EXPECT_EQ(GetPixel(form->ThumbDC(k).hDC(), form->ThumbWidth() - 3, form->ThumbHeight() - 3),
                  RGB(255, 255, 255));
    }
}

// One case holds a label for failure messages, the exact bytes sent as an event name, and the
// event numbers the fixture must report as signalled after that send.
struct NameCase {
    const char* what;
    std::string bytes;
    std::set<int> signalled;
};

// Only the exact prefixed switch names of block 1 for another desktop lead to signals. Near misses
// leave the set empty: another block, wrong case, a missing prefix, a trailing zero byte or an
// empty name. So do the block's names that ask for no switch.
TEST_F(Switcher1, ActsOnlyOnTheExactNamesOfItsOwnBlock)
{
    const std::string prefix = "Local\\qelware_";
    // std::string(literal, 19) takes the 18 visible characters of "Switcher1SwitchTo3" plus the
    // literal's terminating zero. That name differs from the valid one only by one trailing NUL
    // byte.
    const NameCase cases[] = {
        {"own desktop only beeps", prefix + "Switcher1SwitchTo1", {}},
        {"another block", prefix + "Switcher2SwitchTo3", {}},
        {"popup does nothing", prefix + "ShowPopupSwitcher1", {}},
        {"preview request sets nothing", prefix + "ShowPreviewSwitcher1", {}},
        {"counted terminator", prefix + std::string("Switcher1SwitchTo3", 19), {}},
        {"case differs", prefix + "switcher1SwitchTo3", {}},
        {"no prefix", "Switcher1SwitchTo3", {}},
        {"empty", "", {}},
        // "SwitchToDesktop3" (51), then "Switcher2Update1" (17), "Switcher3Update1" (29),
        // "Switcher4Update1" (41).
        {"switch to 3", prefix + "Switcher1SwitchTo3", {51, 17, 29, 41}},
        {"switch to 2", prefix + "Switcher1SwitchTo2", {50, 17, 29, 41}},
    };
    // All cases run against the same form in turn. A name that wrongly destroyed the window shows
    // up in that case's IsWindow check.
    for (const NameCase& c : cases) {
        Send(c.bytes);
        EXPECT_EQ(events->Signalled(), c.signalled) << c.what;
        EXPECT_TRUE(IsWindow(form->hWnd())) << c.what;
    }
}

// A switch to desktop 4 signals its own switch event and the update events of the other three
// blocks. It puts a block on the clipboard equal to modResize::ThumbBits. Text already on the
// clipboard survives beside it.
TEST_F(Switcher1, ASwitchPublishesTheOwnThumbnailAndKeepsOtherClipboardData)
{
    PutTextOnly("the user's text");
    Send(Name("Switcher1SwitchTo4"));
    EXPECT_EQ(events->Signalled(), (std::set<int>{52, 17, 29, 41}));
    const ClipboardContents c = ReadClipboard();
    ASSERT_TRUE(c.hasBlock);
    // The expected size is the padded 24-bit row length times the rows; for example, a width of
    // 855 pads to 2568 bytes per row.
    const auto expected = modResize::RowStride(form->ThumbWidth()) * form->ThumbHeight();
    EXPECT_EQ(static_cast<std::int64_t>(c.block.size()), expected);
    EXPECT_EQ(c.block, modResize::ThumbBits());
    EXPECT_EQ(c.text, "the user's text");
}

// The switch must write a debug line made of the caption, the road number and seven
// performance-counter readings taken during the send.
TEST_F(Switcher1, ASwitchReportsTheMomentsOfItsStepsOnTheDebugOutput)
{
    testsupport::DebugListener listener;
    ASSERT_TRUE(listener.Ok());
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    Send(Name("Switcher1SwitchTo3"));
    QueryPerformanceCounter(&after);
    // Waits for the next debug line carrying "Tarvel", with 5000 as the limit. A missing line
    // fails the test instead of hanging it.
    const std::optional<std::string> line = listener.Next("Tarvel", 5000);
    ASSERT_TRUE(line.has_value());
    const std::string head = "Tarvel1 road 3:";
    ASSERT_EQ(line->substr(0, head.size()), head) << *line;
    // Start, captured, requested, pumped, scaled, published, signalled: in order, within the send.
    std::istringstream in(line->substr(head.size()));
    std::vector<long long> moments;
    // Reading stops at the first token that is not a number. The count of seven therefore catches
    // both missing and extra readings.
    for (long long m = 0; in >> m;)
        moments.push_back(m);
    ASSERT_EQ(moments.size(), 7u) << *line;
    // Only the first and last readings are bounded by the outer counters. is_sorted then places
    // every middle reading between them.
    EXPECT_GE(moments.front(), before.QuadPart);
    EXPECT_LE(moments.back(), after.QuadPart);
    EXPECT_TRUE(std::is_sorted(moments.begin(), moments.end())) << *line;
}

// Update3 reads the clipboard block into image 3 only. The probes at h - 3 and at 3 check the row
// order. Column 0 and row h - 1 must show FrameColor(3), because the frame is drawn over the
// picture. No event is signalled when an update is received.
TEST_F(Switcher1, UpdateDrawsTheBlockIntoThatDesktopsImage)
{
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    PutBlock(Block(w, h, RGB(255, 0, 0), RGB(0, 0, 255)));
    Send(Name("Switcher1Update3"));
    const HDC dc = form->ThumbDC(3).hDC();
    EXPECT_EQ(GetPixel(dc, w / 2, h - 3), RGB(255, 0, 0)) << "row 0 of the block is the bottom row";
    EXPECT_EQ(GetPixel(dc, w / 2, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 0, h / 2), form->FrameColor(3)) << "the frame is drawn again over the picture";
    EXPECT_EQ(GetPixel(dc, w / 2, h - 1), form->FrameColor(3));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), w / 2, h / 2), RGB(255, 255, 255)) << "other boxes untouched";
    EXPECT_TRUE(events->Signalled().empty());
}

TEST_F(Switcher1, UntrustedBlocksLeaveTheBoxAsItWas)
{
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    const auto size = static_cast<size_t>(modResize::RowStride(w) * h);
    // A block of the right size first, so that a refused one shows as the old picture.
    PutBlock(Block(w, h, RGB(0, 128, 0), RGB(0, 128, 0)));
    Send(Name("Switcher1Update2"));
    ASSERT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0));

    Bytes shortBlock = Block(w, h, RGB(255, 0, 0), RGB(255, 0, 0));
    // size - 1 is the smallest shortfall, the boundary of the length check.
    shortBlock.resize(size - 1);
    PutBlock(shortBlock);
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0)) << "a block one byte short was drawn";

    // Three bytes, far below RowStride(w) * h.
    PutBlock(Bytes(3, 0xFF));
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0));

    // Text with no block: the update finds nothing to draw and the green stays.
    PutTextOnly("no block at all");
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0));

    // A longer block is fine: only the box's rows are read.
    Bytes longBlock = Block(w, h, RGB(9, 9, 9), RGB(9, 9, 9));
    // The extra bytes hold 0xEE rather than the picture's colour. The probe shows that only the
    // first RowStride(w) * h bytes were used.
    longBlock.resize(size + 4096, 0xEE);
    PutBlock(longBlock);
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(9, 9, 9));
}

// After a switch to 2, ThumbBits holds desktop 1's own capture. Receiving desktop 4's picture must
// change neither ThumbBits nor what PutThumbnailOnClipboard places on the clipboard later.
TEST_F(Switcher1, AReceivedThumbnailNeverBecomesTheOwnOne)
{
    Send(Name("Switcher1SwitchTo2"));
    const Bytes own = modResize::ThumbBits();
    // The switch must have produced bits; otherwise the later comparisons would pass with two
    // empty vectors.
    ASSERT_FALSE(own.empty());
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    PutBlock(Block(w, h, RGB(1, 2, 3), RGB(4, 5, 6)));
    Send(Name("Switcher1Update4"));
    EXPECT_EQ(modResize::ThumbBits(), own);
    form->PutThumbnailOnClipboard();
    EXPECT_EQ(ReadClipboard().block, own) << "a later publish sent desktop 4's picture as desktop 1's";
}

// ShutdownSwitcher2 belongs to another block and leaves the window alone. ShutdownSwitcher1 takes
// effect only once Pump has run the queued messages; after that, hWnd() reports null.
TEST_F(Switcher1, ShutdownUnloadsTheFormAfterItsMessage)
{
    Send(Name("ShutdownSwitcher2"));
    EXPECT_TRUE(IsWindow(form->hWnd())) << "another switcher's shutdown";
    // The handle is saved before the shutdown, because hWnd() is expected to return null
    // afterwards.
    const HWND window = form->hWnd();
    Send(Name("ShutdownSwitcher1"));
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(form->hWnd(), nullptr);
}

// The form answers WM_QUERYENDSESSION with true, then receives WM_ENDSESSION with FALSE. It must
// keep running: switch names still signal, and the shutdown name still destroys the window.
TEST_F(Switcher1, ACancelledLogOffLeavesItHearingItsEvents)
{
    EXPECT_TRUE(SendMessageW(form->hWnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    // Another program refused the log-off: the session goes on.
    SendMessageW(form->hWnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    Pump();
    Send(Name("Switcher1SwitchTo3"));
    EXPECT_EQ(events->Signalled(), (std::set<int>{51, 17, 29, 41})) << "a hot key no longer switches";
    const HWND window = form->hWnd();
    Send(Name("ShutdownSwitcher1"));
    Pump();
    EXPECT_FALSE(IsWindow(window)) << "the shutdown event no longer ends it";
}

TEST_F(Switcher1, TheEndOfTheSessionUnloadsIt)
{
    const HWND window = form->hWnd();
    ASSERT_TRUE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    // With wParam TRUE the session really ends, and the window is gone once the queue is pumped.
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    Pump();
    EXPECT_FALSE(IsWindow(window));
}

// Holds the clipboard open in another process for as long as it lives.
class ClipboardHeldElsewhere {
public:
    // Both events are manual-reset and start unset. Members initialise in declaration order, so
    // both events exist before the helper starts with their names on its command line.
    ClipboardHeldElsewhere()
        : ready_(CreateEventA(nullptr, TRUE, FALSE, "VelmoraTestClipboardReady")),
          release_(CreateEventA(nullptr, TRUE, FALSE, "VelmoraTestClipboardRelease")),
          process_(testsupport::StartBeside(L"switcher_clipboard_holder.exe",
                                            L"VelmoraTestClipboardReady VelmoraTestClipboardRelease")
                       .handle)
    {
    }
    ~ClipboardHeldElsewhere() { Release(); }
    // True only if the helper started and set the ready event within 10000. The event stays set,
    // so a second call returns at once.
    bool Holding() const { return process_ && WaitForSingleObject(ready_.get(), 10000) == WAIT_OBJECT_0; }
    // Setting release_ lets the helper finish, and waiting on its process makes sure the clipboard
    // is free before the test goes on. The destructor calls this too, so leaving the holder's
    // scope frees the clipboard.
    void Release()
    {
        SetEvent(release_.get());
        if (process_)
            WaitForSingleObject(process_.get(), 10000);
    }

private:
    UniqueHandle ready_;
    UniqueHandle release_;
    UniqueHandle process_;
};

// While another process keeps the clipboard open, a switch still sends its switch request (51) but
// none of the three update events. No other switcher then reads the block placed here as desktop
// 1's picture.
TEST_F(Switcher1, ASwitchThatCannotPublishTellsNoOneToLoad)
{
    // Another desktop's picture lies on the clipboard: an "Update" now would show it as ours.
    PutBlock(Block(form->ThumbWidth(), form->ThumbHeight(), RGB(1, 2, 3), RGB(1, 2, 3)));
    {
        ClipboardHeldElsewhere holder;
        ASSERT_TRUE(holder.Holding());
        Send(Name("Switcher1SwitchTo3"));
        EXPECT_EQ(events->Signalled(), (std::set<int>{51})) << "only the switch request leaves";
    }
    // Leaving the braces destroyed the holder, so the clipboard is free for this send.
    Send(Name("Switcher1SwitchTo2"));
    EXPECT_EQ(events->Signalled(), (std::set<int>{50, 17, 29, 41})) << "a free clipboard publishes again";
    EXPECT_EQ(ReadClipboard().block, modResize::ThumbBits());
}

// The command line "abc" still loads the form but marks the start failed. The desk is 0, the
// caption is bare, neither property is set, and a log line is appended.
TEST(SwitcherStart, RefusedCommandLineLogsAndSetsNoMark)
{
    const std::string before = ReadLog();
    mainW form(L"abc");
    ASSERT_TRUE(form.LoadForm());
    EXPECT_TRUE(form.StartFailed());
    EXPECT_EQ(form.OwnDesk(), 0);
    EXPECT_EQ(form.Caption(), L"Tarvel");
    for (const char* prop : {"Velmora2_APP0", "Velmora2_APP1"})
        EXPECT_EQ(GetPropA(form.hWnd(), prop), nullptr);
    const std::string after = ReadLog();
    // The search starts at the old length, so only lines written by this start can match.
    ASSERT_GT(after.size(), before.size());
    const std::string line = " Tarvel: Invalid or non-existent command line argument.\r\n";
    EXPECT_NE(after.find(line, before.size()), std::string::npos) << after.substr(before.size());
}

TEST(SwitcherStart, TheFirstMissingEventIsLoggedWithTheSystemsText)
{
    // The test needs event 11 to be missing, which cannot be arranged when the events already
    // exist outside it.
    if (EventsExistElsewhere())
        GTEST_SKIP() << "another program holds the system's events";
    // Events 1 to 10 exist; 11, "ShowPreviewSwitcher1", is the first missing one.
    SystemEvents some(10);
    const std::string before = ReadLog();
    mainW form(L"3");
    ASSERT_TRUE(form.LoadForm());
    EXPECT_TRUE(form.StartFailed());
    EXPECT_EQ(form.Caption(), L"Tarvel3") << "marks are set before the events are opened";
    EXPECT_EQ(GetPropA(form.hWnd(), "Velmora2_APP3"), reinterpret_cast<HANDLE>(1));
    const std::string after = ReadLog();
    std::string text;
    // Each wide character of the system's text for ERROR_FILE_NOT_FOUND is cut to one byte to
    // build the expected log line.
    for (wchar_t c : GetAPIErrorText(ERROR_FILE_NOT_FOUND))
        text.push_back(static_cast<char>(c));
    const std::string line = " Tarvel3: Failed to open event Local\\qelware_ShowPreviewSwitcher1 (" + text + ")\r\n";
    EXPECT_NE(after.find(line, before.size()), std::string::npos) << after.substr(before.size());
}

// A window that is gone before the switcher hooks it: the hooks cannot be made.
class WindowLostAtLoad : public mainW {
public:
    using mainW::mainW;

protected:
    // The window is destroyed before the base Form_Load runs, so its hooking fails on a window
    // that no longer exists.
    void Form_Load() override
    {
        DestroyWindow(hWnd());
        mainW::Form_Load();
    }
};

TEST(SwitcherStart, AHookThatCannotBeMadeIsLogged)
{
    const std::string before = ReadLog();
    WindowLostAtLoad form(L"2");
    ASSERT_TRUE(form.LoadForm());
    EXPECT_TRUE(form.StartFailed());
    // The failure's log line is checked only after the queue has been pumped.
    Pump();
    const std::string after = ReadLog();
    EXPECT_NE(after.find(" Tarvel2: Invalid window\r\n", before.size()), std::string::npos) << after.substr(before.size());
}

} // namespace
