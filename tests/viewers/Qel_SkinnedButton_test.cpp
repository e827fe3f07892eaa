#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/TestSupport.h"
#include "viewers/skinned/Qel_SkinnedButton.h"

namespace {

class SkinnedButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowExW(0, L"STATIC", L"bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(parent);
        ASSERT_TRUE(button.Create(parent, 10, 0));
        button.Init();
        button.View.SetHeight(28);
        button.View.SetWidth(28);
        button.Click = [this] { ++clicks; };
        button.RightClick = [this] { ++rightClicks; };
    }
    void TearDown() override { DestroyWindow(parent); }

    COLORREF Skin(int x, int y) const { return GetPixel(button.Surface().hDC(), x, y); }
    void Press(UINT down, UINT up)
    {
        SendMessageW(button.hWnd(), down, 0, MAKELPARAM(5, 5));
        pressedState = button.ButtonState();
        SendMessageW(button.hWnd(), up, 0, MAKELPARAM(5, 5));
    }

    HWND parent = nullptr;
    Qel_SkinnedButton button;
    int clicks = 0, rightClicks = 0, pressedState = -1;
};

TEST_F(SkinnedButtonTest, FourFramesWithTenAndEighteenRowBands)
{
    RECT r{};
    GetClientRect(button.hWnd(), &r);
    EXPECT_EQ(r.right, 28);
    EXPECT_EQ(r.bottom, 28);
    // Normal and disabled frames (no icon): the bar's light blue bands.
    for (int frame : {0, 3}) {
        const int x = frame * 28 + 3;
        EXPECT_EQ(Skin(x, 0), RGB(226, 244, 255)) << frame;
        EXPECT_EQ(Skin(x, 9), RGB(182, 218, 255)) << frame;
        EXPECT_EQ(Skin(x, 10), RGB(173, 209, 255)) << frame;
        EXPECT_EQ(Skin(x, 27), RGB(181, 217, 255)) << frame;
    }
    // Hot and pressed: orange bands inside an outline of the darkened base.
    for (int frame : {1, 2}) {
        EXPECT_EQ(Skin(frame * 28, 5), RGB(86, 122, 168)) << frame;
        EXPECT_EQ(Skin(frame * 28 + 27, 27), RGB(86, 122, 168)) << frame;
        EXPECT_EQ(GetRValue(Skin(frame * 28 + 5, 5)), 255) << frame;
    }
}

TEST_F(SkinnedButtonTest, ClicksByButtonAndState)
{
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_EQ(pressedState, Qel_SkinnedButton::kPressed);
    EXPECT_EQ(button.ButtonState(), Qel_SkinnedButton::kHot);
    EXPECT_EQ(clicks, 1);
    Press(WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_EQ(rightClicks, 1);
    Press(WM_MBUTTONDOWN, WM_MBUTTONUP);
    EXPECT_EQ(clicks + rightClicks, 2) << "a middle button raises nothing";

    button.Behavior.SetEnabled(false);
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_EQ(pressedState, Qel_SkinnedButton::kPressed) << "a disabled button still shows the press";
    EXPECT_EQ(clicks, 1) << "but raises nothing";

    SendMessageW(button.hWnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(button.ButtonState(), Qel_SkinnedButton::kNormal);
}

// Each frame shows the icon's own pixels at its own size, centred on (x + W / 2, H / 2) rounded
// halves to even (so an odd size puts it one pixel further right in frames 1 and 3): in colour in
// the three live frames, grey in the disabled one, and the bare skin wherever the icon is clear.
struct IconPlacement {
    int size;
    int left[4];  // the icon's left column within frames 0 to 3
    int top;
};

void PrintTo(const IconPlacement& c, std::ostream* os)
{
    *os << c.size << " x " << c.size;
}

bool IsGrey(COLORREF c, int slack)
{
    return std::abs(GetRValue(c) - GetGValue(c)) <= slack && std::abs(GetGValue(c) - GetBValue(c)) <= slack;
}

// The grey of the disabled icon: the three channels weighted 0.333, 0.334 and 0.333.
int GreyOf(COLORREF c)
{
    return static_cast<int>(std::lround(GetRValue(c) * 0.333 + GetGValue(c) * 0.334 + GetBValue(c) * 0.333));
}

std::string Describe(int x, int y, int alpha, COLORREF own, COLORREF shown)
{
    char text[96];
    std::snprintf(text, sizeof text, "icon (%d,%d) alpha %d: icon %06lX, skin %06lX", x, y, alpha,
                  static_cast<unsigned long>(own), static_cast<unsigned long>(shown));
    return text;
}

class SkinnedIconTest : public SkinnedButtonTest, public ::testing::WithParamInterface<IconPlacement> {};

TEST_P(SkinnedIconTest, TheIconIsCentredInEveryFrameAndGreyWhenDisabled)
{
    const IconPlacement& c = GetParam();
    // The same skin without an icon: what must show where the icon is clear.
    Qel_SkinnedButton bare;
    ASSERT_TRUE(bare.Create(parent, 50, 0));
    for (Qel_SkinnedButton* b : {&button, &bare}) {
        b->View.SetHeight(c.size);
        b->View.SetWidth(c.size);
    }
    ASSERT_TRUE(button.View.LoadIcoFromRes(L"go-home", L"CUSTOM"));
    const cAlphaImage& icon = button.View.Icon();
    ASSERT_EQ(icon.Width(), 22);
    ASSERT_EQ(icon.Height(), 22);

    int colouredPixels = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const int left = frame * c.size + c.left[frame];
        int wrong = 0;
        std::string first;
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 22; ++x) {
                int alpha = 0;
                const COLORREF own = static_cast<COLORREF>(icon.GetPixel(x, y, alpha));
                const COLORREF shown = Skin(left + x, c.top + y);
                bool right = true;  // the blended rim of the icon is left to the blend's own tests
                if (alpha == 0)
                    right = shown == GetPixel(bare.Surface().hDC(), left + x, c.top + y);
                else if (alpha == 255 && frame < 3)
                    right = shown == own;
                else if (alpha == 255)
                    right = IsGrey(shown, 1) && std::abs(GetGValue(shown) - GreyOf(own)) <= 1;
                colouredPixels += frame == 0 && alpha == 255 && !IsGrey(own, 0);
                if (!right && wrong++ == 0)
                    first = Describe(x, y, alpha, own, shown);
            }
        }
        EXPECT_EQ(wrong, 0) << "frame " << frame << ", first at " << first;
    }
    EXPECT_GT(colouredPixels, 20) << "the icon must have colour for its grey to show";

    // The window shows the normal frame while enabled and the grey frame once disabled.
    for (const bool enabled : {true, false}) {
        button.Behavior.SetEnabled(enabled);
        const int frameLeft = enabled ? 0 : 3 * c.size;
        HDC shownDC = GetDC(button.hWnd());
        int wrong = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                wrong += GetPixel(shownDC, x, y) != Skin(frameLeft + x, y);
        ReleaseDC(button.hWnd(), shownDC);
        EXPECT_EQ(wrong, 0) << (enabled ? "enabled" : "disabled");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SkinnedIconTest,
                         ::testing::Values(IconPlacement{28, {3, 3, 3, 3}, 3}, IconPlacement{25, {1, 2, 1, 2}, 1}));

}  // namespace
