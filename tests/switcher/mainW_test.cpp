// The switcher form in this process, with the system's 54 events made by the test: start-up
// marks and failures, the reaction to each event name of its block, and both ends of the
// thumbnail exchange through the clipboard.

#include "switcher/mainW.h"

#include "ClipboardSupport.h"

#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WinAPIError.h"
#include "switcher/modResize.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cliptest;

void PutBlock(const Bytes& bits)
{
    ASSERT_TRUE(PutOnClipboard(&bits, nullptr));
}

void PutTextOnly(const char* text)
{
    ASSERT_TRUE(PutOnClipboard(nullptr, text));
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A bottom-up 24-bit block of w x h: bottom row in one colour, the rest in another.
Bytes Block(int w, int h, COLORREF bottom, COLORREF rest)
{
    const auto stride = modResize::RowStride(w);
    Bytes bits(static_cast<size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = y == 0 ? bottom : rest;
            std::uint8_t* p = bits.data() + y * stride + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bits;
}

// The system's events, made by the test as the manager would make them.
class SystemEvents {
public:
    explicit SystemEvents(int count = kEventCount)
    {
        InitEventNames();
        for (int i = 1; i <= count; ++i)
            events_[static_cast<size_t>(i - 1)].reset(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    }
    bool AlreadyExisted() const { return alreadyExisted_; }
    // Numbers of the events set since the last look (looking resets them).
    std::set<int> Signalled()
    {
        std::set<int> set;
        for (int i = 1; i <= kEventCount; ++i)
            if (events_[static_cast<size_t>(i - 1)] &&
                WaitForSingleObject(events_[static_cast<size_t>(i - 1)].get(), 0) == WAIT_OBJECT_0)
                set.insert(i);
        return set;
    }

private:
    std::array<UniqueHandle, kEventCount> events_;
    bool alreadyExisted_ = false;
};

bool EventsExistElsewhere()
{
    InitEventNames();
    UniqueHandle probe(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(1).c_str()));
    return probe.Valid();
}

class Switcher1 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (EventsExistElsewhere())
            GTEST_SKIP() << "another program holds the system's events";
        events = std::make_unique<SystemEvents>();
        form = std::make_unique<mainW>(L" 1");
        ASSERT_TRUE(form->LoadForm());
        ASSERT_FALSE(form->StartFailed());
        Pump();
        events->Signalled();
    }
    void TearDown() override
    {
        form.reset();
        events.reset();
    }

    void Send(const std::string& bytes)
    {
        COPYDATASTRUCT cds{};
        cds.dwData = 0;
        cds.cbData = static_cast<DWORD>(bytes.size());
        cds.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
        SendMessageW(form->hWnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        Pump();
    }
    static std::string Name(const char* suffix) { return std::string("Local\\qelware_") + suffix; }

    std::unique_ptr<SystemEvents> events;
    std::unique_ptr<mainW> form;
};

TEST_F(Switcher1, MarksItsWindowWithCaptionAndProperty)
{
    EXPECT_EQ(form->Caption(), L"Tarvel1");
    EXPECT_EQ(GetPropA(form->hWnd(), "Velmora2_APP1"), reinterpret_cast<HANDLE>(1));
    EXPECT_FALSE(IsWindowVisible(form->hWnd()));
    EXPECT_EQ(form->OwnDesk(), 1);
}

TEST_F(Switcher1, ThumbnailImagesStartWhiteAtTheThumbnailSize)
{
    EXPECT_EQ(form->ThumbWidth(), mainW::ThumbSizeFor(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(form->ThumbHeight(), mainW::ThumbSizeFor(GetSystemMetrics(SM_CYSCREEN)));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(form->ThumbDC(k).Width(), form->ThumbWidth());
        EXPECT_EQ(GetPixel(form->ThumbDC(k).hDC(), 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(form->ThumbDC(k).hDC(), form->ThumbWidth() - 1, form->ThumbHeight() - 1),
                  RGB(255, 255, 255));
    }
}

struct NameCase {
    const char* what;
    std::string bytes;
    std::set<int> signalled;
};

TEST_F(Switcher1, ActsOnlyOnTheExactNamesOfItsOwnBlock)
{
    const std::string prefix = "Local\\qelware_";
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
    for (const NameCase& c : cases) {
        Send(c.bytes);
        EXPECT_EQ(events->Signalled(), c.signalled) << c.what;
        EXPECT_TRUE(IsWindow(form->hWnd())) << c.what;
    }
}

TEST_F(Switcher1, ASwitchPublishesTheOwnThumbnailAndKeepsOtherClipboardData)
{
    PutTextOnly("the user's text");
    Send(Name("Switcher1SwitchTo4"));
    EXPECT_EQ(events->Signalled(), (std::set<int>{52, 17, 29, 41}));
    const ClipboardContents c = ReadClipboard();
    ASSERT_TRUE(c.hasBlock);
    const auto expected = modResize::RowStride(form->ThumbWidth()) * form->ThumbHeight();
    EXPECT_EQ(static_cast<std::int64_t>(c.block.size()), expected);
    EXPECT_EQ(c.block, modResize::ThumbBits());
    EXPECT_EQ(c.text, "the user's text");
}

TEST_F(Switcher1, UpdateDrawsTheBlockIntoThatDesktopsImage)
{
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    PutBlock(Block(w, h, RGB(255, 0, 0), RGB(0, 0, 255)));
    Send(Name("Switcher1Update3"));
    const HDC dc = form->ThumbDC(3).hDC();
    EXPECT_EQ(GetPixel(dc, 0, h - 1), RGB(255, 0, 0)) << "row 0 of the block is the bottom row";
    EXPECT_EQ(GetPixel(dc, w - 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 0, 0), RGB(255, 255, 255)) << "other boxes untouched";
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
    shortBlock.resize(size - 1);
    PutBlock(shortBlock);
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0)) << "a block one byte short was drawn";

    PutBlock(Bytes(3, 0xFF));
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0));

    PutTextOnly("no block at all");
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(0, 128, 0));

    // A longer block is fine: only the box's rows are read.
    Bytes longBlock = Block(w, h, RGB(9, 9, 9), RGB(9, 9, 9));
    longBlock.resize(size + 4096, 0xEE);
    PutBlock(longBlock);
    Send(Name("Switcher1Update2"));
    EXPECT_EQ(GetPixel(form->ThumbDC(2).hDC(), 5, 5), RGB(9, 9, 9));
}

TEST_F(Switcher1, AReceivedThumbnailNeverBecomesTheOwnOne)
{
    Send(Name("Switcher1SwitchTo2"));
    const Bytes own = modResize::ThumbBits();
    ASSERT_FALSE(own.empty());
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    PutBlock(Block(w, h, RGB(1, 2, 3), RGB(4, 5, 6)));
    Send(Name("Switcher1Update4"));
    EXPECT_EQ(modResize::ThumbBits(), own);
    form->PutThumbnailOnClipboard();
    EXPECT_EQ(ReadClipboard().block, own) << "a later publish sent desktop 4's picture as desktop 1's";
}

TEST_F(Switcher1, ShutdownUnloadsTheFormAfterItsMessage)
{
    Send(Name("ShutdownSwitcher2"));
    EXPECT_TRUE(IsWindow(form->hWnd())) << "another switcher's shutdown";
    const HWND window = form->hWnd();
    Send(Name("ShutdownSwitcher1"));
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(form->hWnd(), nullptr);
}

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
    ASSERT_GT(after.size(), before.size());
    const std::string line = " Tarvel: Invalid or non-existent command line argument.\r\n";
    EXPECT_NE(after.find(line, before.size()), std::string::npos) << after.substr(before.size());
}

TEST(SwitcherStart, TheFirstMissingEventIsLoggedWithTheSystemsText)
{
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
    for (wchar_t c : GetAPIErrorText(ERROR_FILE_NOT_FOUND))
        text.push_back(static_cast<char>(c));
    const std::string line = " Tarvel3: Failed to open event Local\\qelware_ShowPreviewSwitcher1 (" + text + ")\r\n";
    EXPECT_NE(after.find(line, before.size()), std::string::npos) << after.substr(before.size());
}

} // namespace
