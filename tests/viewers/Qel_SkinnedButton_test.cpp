#include <gtest/gtest.h>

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

TEST_F(SkinnedButtonTest, TheIconComesFromTheResourcesAndIsCentred)
{
    ASSERT_TRUE(button.View.LoadIcoFromRes(L"go-home", L"CUSTOM"));
    EXPECT_EQ(button.View.Icon().Width(), 22);
    EXPECT_EQ(button.View.Icon().Height(), 22);
    // The corners stay the bands; the middle of every frame holds the picture.
    EXPECT_EQ(Skin(1, 0), RGB(226, 244, 255));
    EXPECT_NE(Skin(14, 14), RGB(173, 209, 255));
}

}  // namespace
