// The tray control: the record it hands the shell and the decoding of icon notifications.

#include "switcher/Qel_SysTray.h"

#include "common/Handles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One event the tray raised, with the button number passed to it; the defaulted equality lets a
// whole sequence be checked with one EXPECT_EQ.
struct Raised {
    std::string event;
    int button;
    bool operator==(const Raised&) const = default;
};

// A hidden popup window owns the tray and the stock application icon is shown. Record appends each
// raised mouse event to raised, so a test can compare names, buttons and order.
class OwnerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        icon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    void TearDown() override { DestroyWindow(window); }

    void Record(Qel_SysTray& tray)
    {
        tray.MouseDown = [this](int b) { raised.push_back({"MouseDown", b}); };
        tray.MouseUp = [this](int b) { raised.push_back({"MouseUp", b}); };
        tray.MouseDblClick = [this](int b) { raised.push_back({"MouseDblClick", b}); };
    }

    // What the shell sends for a click message on the icon.
    void Notify(UINT mouseMessage) { SendMessageW(window, WM_MOUSEMOVE, 1, static_cast<LPARAM>(mouseMessage)); }

    HWND window = nullptr;
    HICON icon = nullptr;
    std::vector<Raised> raised;
};

// The shell's message reaches DecodeMessage as an x value in the owner's scale. In twips it is
// divided by twips per pixel and rounded half to even: 7695/15 gives 513, 6156/12 gives 513,
// 7702.5/15 = 513.5 gives 514, and 7687.5/15 = 512.5 gives 512. In pixels it is only rounded, so
// 514.5 gives 514.
TEST(Qel_SysTrayDecode, UndoesTheOwnersScale)
{
    const struct {
        double x;
        int scaleMode, twipsPerPixel, message;
    } cases[] = {
        {7695, Qel_SysTray::vbTwips, 15, 513}, {7770, Qel_SysTray::vbTwips, 15, 518},
        {517, Qel_SysTray::vbPixels, 15, 517}, {513.5, Qel_SysTray::vbPixels, 15, 514},
        {514.5, Qel_SysTray::vbPixels, 15, 514}, {7702.5, Qel_SysTray::vbTwips, 15, 514},
        {7687.5, Qel_SysTray::vbTwips, 15, 512}, {6156, Qel_SysTray::vbTwips, 12, 513},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qel_SysTray::DecodeMessage(c.x, c.scaleMode, c.twipsPerPixel), c.message) << c.x;
}

// Button 1 is left and 2 is right. A double click raises only MouseDblClick, with no MouseDown
// before it. Move and middle-button messages raise nothing.
TEST_F(OwnerWindow, ClickMessagesRaiseTheirEventsInTheOrderTheShellSendsThem)
{
    Qel_SysTray tray(window);
    Record(tray);
    tray.SetIcon(icon);
    tray.Add(); // listens to the owner even where the shell has no taskbar
    // A left click, then a right double click, with mouse moves over the icon between.
    for (UINT m : std::initializer_list<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
                   WM_RBUTTONUP, WM_MBUTTONDOWN, 519u, 512u})
        Notify(m);
    const std::vector<Raised> expected = {{"MouseDown", 1},     {"MouseUp", 1},  {"MouseDown", 2},
                                          {"MouseUp", 2},       {"MouseDblClick", 2}, {"MouseUp", 2}};
    EXPECT_EQ(raised, expected);
    raised.clear();
    Notify(WM_LBUTTONDBLCLK);
    EXPECT_EQ(raised, (std::vector<Raised>{{"MouseDblClick", 1}}));
}

// The nested notification must be dropped while MouseDown runs: the result holds exactly one
// MouseUp, and it comes from the later notification.
TEST_F(OwnerWindow, NotificationsWhileAHandlerRunsAreDropped)
{
    Qel_SysTray tray(window);
    Record(tray);
    tray.MouseDown = [this](int b) {
        raised.push_back({"MouseDown", b});
        Notify(WM_LBUTTONUP); // arrives while the handler still runs
    };
    tray.SetIcon(icon);
    tray.Add();
    Notify(WM_LBUTTONDOWN);
    Notify(WM_LBUTTONUP);
    EXPECT_EQ(raised, (std::vector<Raised>{{"MouseDown", 1}, {"MouseUp", 1}}));
}

// Before Add the tray does not listen to its owner, so clicks raise no events.
TEST_F(OwnerWindow, NothingIsRaisedBeforeAdd)
{
    Qel_SysTray tray(window);
    Record(tray);
    Notify(WM_LBUTTONDOWN);
    EXPECT_TRUE(raised.empty());
}

// Add is what fills the record, in the version 1 size. Flags 7 are icon, message and tip. The
// callback message is 512, the same message Notify sends to the owner. The tip ends with a NUL and
// is padded with blanks to its 64-byte field.
TEST_F(OwnerWindow, RecordIsTheFirstFormOfTheShellsStructure)
{
    Qel_SysTray tray(window);
    EXPECT_EQ(tray.Record().cbSize, 0u) << "nothing filled before Add";
    tray.SetIcon(icon);
    tray.SetToolTip(L"Velmora2");
    tray.Add();
    const NOTIFYICONDATAA& r = tray.Record();
    EXPECT_EQ(r.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
    EXPECT_EQ(r.hWnd, window);
    EXPECT_EQ(r.uID, 1u);
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, 512u);
    EXPECT_EQ(r.hIcon, icon);
    EXPECT_EQ(std::string(r.szTip, 9), std::string("Velmora2\0", 9));
    EXPECT_EQ(std::string(r.szTip + 9, 55), std::string(55, ' ')) << "blanks after the NUL";
}

// Up to 63 characters leave room for the NUL. At 64 or more the field holds 64 characters and no
// NUL, while ToolTip still returns the full text as it was set.
TEST_F(OwnerWindow, ToolTipFieldTakesSixtyThreeCharactersWithTheirNul)
{
    const struct {
        size_t length;
        bool nul;
    } cases[] = {{0, true}, {63, true}, {64, false}, {100, false}};
    for (const auto& c : cases) {
        Qel_SysTray tray(window);
        std::wstring tip(c.length, L'x');
        tray.SetToolTip(tip);
        EXPECT_EQ(tray.ToolTip(), tip);
        tray.SetIcon(icon);
        tray.Add();
        const std::string field(tray.Record().szTip, 64);
        const size_t shown = std::min<size_t>(c.length, 64);
        EXPECT_EQ(field.substr(0, shown), std::string(shown, 'x')) << c.length;
        EXPECT_EQ(field.find('\0') != std::string::npos, c.nul) << c.length;
    }
    Qel_SysTray fresh(window);
    EXPECT_EQ(fresh.ToolTip(), L"");
}

// Without an icon, Add returns false and leaves the record unfilled.
TEST_F(OwnerWindow, AddWithoutIconAsksTheShellNothing)
{
    Qel_SysTray tray(window);
    EXPECT_FALSE(tray.Add());
    EXPECT_EQ(tray.Record().cbSize, 0u);
}

} // namespace
