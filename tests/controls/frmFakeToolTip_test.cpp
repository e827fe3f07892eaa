// The balloon: its shape around the text, where it points, and how it follows its owner.

#include "controls/frmFakeToolTip.h"
#include "controls/GraphicsHelpers.h"
#include "common/CompDefaultPrefs.h"
#include "common/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

RECT WindowBox(HWND hwnd)
{
    RECT r{};
    // The rectangle is in screen coordinates, so only differences and positions relative to the
    // point given to ShowTip are compared.
    GetWindowRect(hwnd, &r);
    return r;
}

// The text's extent in the menu font, the way the balloon measures it.
SIZE MenuTextSize(const std::wstring& text)
{
    HDC screen = GetDC(nullptr);
    // GetDefaultFontHandle(4) is the font the balloon measures with; it is selected into a screen
    // DC so the expected size matches the balloon's own measurement.
    SelectGuard font(screen, GetDefaultFontHandle(4));
    const RECT r = GraphicsHelpers::MeasureText(screen, text);
    ReleaseDC(nullptr, screen);
    // The measured rectangle's right and bottom edges are taken as width and height.
    return SIZE{r.right, r.bottom};
}

// Owner windows whose procedure records what the balloon looked like when the owner saw
// WM_MOVE, to prove the owner's own procedure runs first.
bool g_visibleWhenOwnerMoved = false;
// The pointer is set only between SetUp and TearDown, so OwnerProc records nothing outside a test.
frmFakeToolTip* g_tip = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MOVE && g_tip)
        g_visibleWhenOwnerMoved = g_tip->Visible();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeOwner(int x)
{
    // The class is registered once per process, and the second owner in the window-switch test
    // reuses it.
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BalloonOwnerTest";
        return RegisterClassW(&wc);
    }();
    // Each owner is a visible 300 × 200 top-level window at (x, 100).
    return CreateWindowExW(0, MAKEINTATOM(atom), L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 100,
                           300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class Balloon : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = MakeOwner(100);
        ASSERT_NE(owner, nullptr);
        // The owner is made active before the balloon loads, so OwnerWindowActive starts out true.
        SetForegroundWindow(owner);
        SetActiveWindow(owner);
        tip.EnsureLoaded();
        ASSERT_TRUE(tip.Loaded());
        g_tip = &tip;
        g_visibleWhenOwnerMoved = false;
    }
    void TearDown() override
    {
        // The global pointer is cleared before Unload, so OwnerProc never reads a balloon that is
        // being unloaded.
        g_tip = nullptr;
        tip.Unload();
        DestroyWindow(owner);
    }

    frmFakeToolTip tip;
    HWND owner = nullptr;
};

TEST_F(Balloon, BeforeAnyTextItIsAPlainHiddenDesignRectangle)
{
    const RECT r = WindowBox(tip.hWnd());
    // The design size is 3165 × 750 twips; at 96 DPI (15 twips per pixel), that is 211 × 50
    // pixels.
    EXPECT_EQ(r.right - r.left, forms::Form::TwipsToPixelsX(3165));
    EXPECT_EQ(r.bottom - r.top, forms::Form::TwipsToPixelsY(750));
    UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
    // ERROR means no window region, so before TextSet the balloon is a plain rectangle.
    EXPECT_EQ(GetWindowRgn(tip.hWnd(), rgn.get()), ERROR);
    EXPECT_FALSE(tip.Visible());
    EXPECT_TRUE(tip.OwnerWindowActive());
    EXPECT_TRUE(tip.Text().empty());
    const LONG_PTR style = GetWindowLongPtrW(tip.hWnd(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_BORDER | WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongPtrW(tip.hWnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Balloon, TextSetShapesTheBalloonAroundTheMeasuredText)
{
    // The cases cover a short text, a long single line, two lines, more lines than fit in the
    // fixed height, and the empty text.
    const std::vector<std::wstring> texts = {
        L"Start", L"Velmora has been started. (Click to close message)", L"two\r\nlines",
        L"one\r\ntwo\r\nthree\r\nfour lines cut at the bottom", L""};
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::Message() << "text length " << text.size());
        const SIZE size = MenuTextSize(text);
        tip.TextSet(text);
        EXPECT_EQ(tip.Text(), text);

        // Ten pixels wider than the balloon; the height never follows the text.
        const RECT r = WindowBox(tip.hWnd());
        // For example, text 40 pixels wide gives a window 16 + 40 + 10 = 66 pixels wide.
        EXPECT_EQ(r.right - r.left, 16 + size.cx + 10);
        EXPECT_EQ(r.bottom - r.top, 50);

        UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(GetWindowRgn(tip.hWnd(), rgn.get()), ERROR);
        RECT box{};
        GetRgnBox(rgn.get(), &box);
        EXPECT_EQ(box.left, 0);
        // The pointer's apex row is a single point, which polygon filling leaves out.
        EXPECT_LE(box.top, 1);
        // A rounded rectangle region leaves out its right column and bottom row.
        EXPECT_EQ(box.right, std::max<LONG>(16 + size.cx - 1, 34));
        // For example, text 16 pixels tall gives a bottom edge at 39; the region follows the text
        // even where the 50-pixel window cuts it off.
        EXPECT_EQ(box.bottom, 24 + size.cy - 1);

        struct Probe { int x, y; bool inside; const char* where; };
        // Each probe is in window coordinates, which match the region's coordinates, and each
        // carries whether it should fall inside the shape.
        const Probe probes[] = {
            {30, 4, true, "inside the pointer"},
            {27, 2, false, "beside the pointer's tip"},
            {2, 2, false, "above the rounded rectangle"},
            {0, 8, false, "rounded top-left corner"},
            {10, 20, true, "inside the rounded rectangle"},
            {16 + size.cx + 3, 20, false, "the ten spare pixels on the right"},
        };
        for (const auto& p : probes)
            EXPECT_EQ(PtInRegion(rgn.get(), p.x, p.y) != FALSE, p.inside) << p.where;
    }
}

TEST_F(Balloon, ShowTipPutsTheApexOnThePointWithoutActivating)
{
    tip.SubClsOwner(owner);
    tip.TextSet(L"Saved");
    const RECT before = WindowBox(tip.hWnd());
    // The points include y = 0 and x = 10, where the window's left edge goes to −20; ShowTip does
    // not clamp the window to the screen.
    const POINT points[] = {{500, 300}, {30, 0}, {10, 700}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        tip.ShowTip(p.x, p.y);
        const RECT r = WindowBox(tip.hWnd());
        // The apex sits 30 pixels from the window's left edge, on its top row.
        EXPECT_EQ(r.left, p.x - 30);
        EXPECT_EQ(r.top, p.y);
        // ShowTip only moves the window; the size set by TextSet is kept.
        EXPECT_EQ(r.right - r.left, before.right - before.left);
        EXPECT_EQ(r.bottom - r.top, before.bottom - before.top);
        EXPECT_TRUE(tip.Visible());
        // Showing the balloon must not take the activation away from the owner.
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_TRUE(tip.OwnerWindowActive());
    }
}

TEST_F(Balloon, OwnerMovingOrLosingTheActivationHidesIt)
{
    tip.SubClsOwner(owner);
    tip.TextSet(L"Hello");

    tip.ShowTip(200, 200);
    // SWP_NOACTIVATE sends the owner a WM_MOVE without any change in activation, so only the move
    // path is exercised.
    SetWindowPos(owner, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The balloon was still visible when OwnerProc saw the move, so the hiding happens after the
    // owner's procedure returns.
    EXPECT_TRUE(g_visibleWhenOwnerMoved) << "the owner's own procedure runs first";
    EXPECT_FALSE(tip.Visible());
    // A move hides the balloon but leaves the activation flag unchanged.
    EXPECT_TRUE(tip.OwnerWindowActive());

    struct Case { WPARAM wParam; const char* what; };
    const Case deactivations[] = {
        {WA_INACTIVE, "deactivated"},
        {MAKEWPARAM(WA_INACTIVE, 1), "deactivated while minimised"},
    };
    for (const auto& c : deactivations) {
        SCOPED_TRACE(c.what);
        tip.ShowTip(200, 200);
        // The message is sent straight to the owner; the real activation does not change.
        SendMessageW(owner, WM_ACTIVATE, c.wParam, 0);
        EXPECT_FALSE(tip.Visible());
        EXPECT_FALSE(tip.OwnerWindowActive());

        // Coming back sets the flag but does not bring the balloon back.
        SendMessageW(owner, WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_TRUE(tip.OwnerWindowActive());
        EXPECT_FALSE(tip.Visible());
    }
}

TEST_F(Balloon, ARealSwitchToAnotherWindowDeactivatesTheOwner)
{
    tip.SubClsOwner(owner);
    tip.TextSet(L"Hello");
    tip.ShowTip(200, 200);
    HWND other = MakeOwner(500);
    ASSERT_NE(other, nullptr);
    // A real activation change makes the system send WM_ACTIVATE to the owner, which reaches the
    // subclassing procedure.
    SetActiveWindow(other);
    EXPECT_FALSE(tip.OwnerWindowActive());
    EXPECT_FALSE(tip.Visible());
    SetActiveWindow(owner);
    EXPECT_TRUE(tip.OwnerWindowActive());
    DestroyWindow(other);
}

TEST_F(Balloon, AClickHidesItOrGivesTheFocusAway)
{
    tip.TextSet(L"Started (Click to close message)");
    tip.ShowTip(200, 200);
    // Client point (20, 20) lies inside the rounded rectangle; with no click-focus window set, a
    // click just hides the balloon.
    SendMessageW(tip.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_FALSE(tip.Visible());

    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    // Focus is put on the owner first, so a move to the edit control can be seen.
    SetFocus(owner);
    tip.SetClickFocusWindow(edit);
    tip.ShowTip(200, 200);
    SendMessageW(tip.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(GetFocus(), edit);
    // With a click-focus window set, the click hands the focus over and the balloon stays shown.
    EXPECT_TRUE(tip.Visible());
}

TEST_F(Balloon, UnloadGivesTheOwnerBackItsProcedure)
{
    const LONG_PTR original = GetWindowLongPtrW(owner, GWLP_WNDPROC);
    tip.SubClsOwner(owner);
    // Subclassing replaces the owner's window procedure.
    EXPECT_NE(GetWindowLongPtrW(owner, GWLP_WNDPROC), original);
    tip.TextSet(L"Bye");
    EXPECT_TRUE(tip.Unload());
    EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_WNDPROC), original);

    // Loaded again, it starts afresh and follows no window.
    tip.ShowTip(100, 100);
    EXPECT_TRUE(tip.Text().empty());
    // The owner is no longer subclassed, so a deactivation reaches neither the visibility nor the
    // activation flag.
    SendMessageW(owner, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(tip.Visible());
    EXPECT_TRUE(tip.OwnerWindowActive());
}

TEST(BalloonDefault, IsOneLoadedInstance)
{
    frmFakeToolTip& a = frmFakeToolTip::DefaultInstance();
    EXPECT_TRUE(a.Loaded());
    // Each call returns the same object.
    EXPECT_EQ(&a, &frmFakeToolTip::DefaultInstance());
    a.Unload();
    // After an Unload, the next DefaultInstance call hands the instance back loaded again.
    EXPECT_TRUE(frmFakeToolTip::DefaultInstance().Loaded());
    // The final Unload leaves no default balloon window behind for later tests.
    a.Unload();
}

} // namespace

namespace {

// The painted balloon: frame colour on its outline, the text inside the text rectangle only,
// the back colour elsewhere.
TEST_F(Balloon, PaintsTheOutlineAndTheTextInItsRectangle)
{
    // Wide glyphs make sure some ink falls inside the text rectangle.
    const std::wstring text = L"WWW";
    const SIZE size = MenuTextSize(text);
    tip.TextSet(text);
    tip.ShowTip(300, 300);
    // The balloon is painted now, so its pixels can be read straight away.
    UpdateWindow(tip.hWnd());
    // A window DC puts (0, 0) at the window's top-left corner, the same origin the region uses.
    WindowDC dc(tip.hWnd());
    const COLORREF probe = GetPixel(dc.get(), 10, 12);
    // GetPixel returns CLR_INVALID where it cannot read the window's pixels, so the test is
    // skipped rather than failed.
    if (probe == CLR_INVALID)
        GTEST_SKIP() << "the display driver keeps no window pixels";
    EXPECT_EQ(probe, frmFakeToolTip::kBackColor);
    // At x = 10, y = 8 is on the top edge of the rounded rectangle, below the pointer; at y = 20,
    // x = 0 is on its left edge.
    EXPECT_EQ(GetPixel(dc.get(), 10, 8), frmFakeToolTip::kFrameColor) << "top edge";
    EXPECT_EQ(GetPixel(dc.get(), 0, 20), frmFakeToolTip::kFrameColor) << "left edge";
    int inkInside = 0;
    int inkOutside = 0;
    // The scan stays inside the outline, from y = 9 to 24 + cy − 3 and from x = 1 to 16 + cx − 3,
    // so any pixel that is neither back colour nor frame colour is ink.
    for (int y = 9; y < 24 + size.cy - 2; ++y)
        for (int x = 1; x < 16 + size.cx - 2; ++x) {
            const COLORREF c = GetPixel(dc.get(), x, y);
            if (c == frmFakeToolTip::kBackColor || c == frmFakeToolTip::kFrameColor)
                continue;
            // The text rectangle runs from (8, 16) to (8 + cx, 16 + cy).
            const bool inText = x >= 8 && x < 8 + size.cx && y >= 16 && y < 16 + size.cy;
            ++(inText ? inkInside : inkOutside);
        }
    EXPECT_GT(inkInside, 0);
    // All ink must fall inside the text rectangle, and some must be there.
    EXPECT_EQ(inkOutside, 0);
}

} // namespace
