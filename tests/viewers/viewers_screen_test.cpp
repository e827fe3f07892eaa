#include <gtest/gtest.h>

#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/Form1.h"
#include "viewers/forms/lanthForm.h"
#include "viewers/skinned/Qel_SkinnedButton.h"

#include <richedit.h>

#include <string>
#include <vector>

namespace {

TEST(ViewersScreen, TheErrorViewerOnARealScreen)
{
    ScratchFolder logs(L"errorscreen");
    logs.Write(L"VelmoraErrors.txt",
               "14.12.2026 09:00:01 Could not register the hot key for desktop 2: the hot key is already in use\r\n"
               "14.12.2026 09:00:01 Could not create the desktop desk3\r\n");
    Form1 form(logs.Path());
    ASSERT_TRUE(form.Open());
    SetWindowPos(form.hWnd(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    form.Show(SW_SHOWNORMAL);
    testsupport::PumpFor(500);
    EXPECT_FALSE(testsupport::SaveScreenshot(L"errors.png").empty());
    form.Unload();
}

// A left click as the mouse gives it, at a point of the screen.
void ClickScreen(POINT at)
{
    SetCursorPos(at.x, at.y);
    testsupport::PumpFor(100);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    testsupport::PumpFor(300);
}

TEST(ViewersScreen, TheHelpViewerFollowsARealClickAndGoesBack)
{
    lanthForm form(testsupport::BinFolder() + L"\\help\\");
    ASSERT_TRUE(form.Open());
    SetWindowPos(form.hWnd(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    form.Show(SW_SHOWNORMAL);
    SetForegroundWindow(form.hWnd());
    testsupport::PumpFor(500);
    ASSERT_EQ(form.History(), std::vector<std::wstring>{L"index"});
    EXPECT_FALSE(testsupport::SaveScreenshot(L"help.png").empty());

    const HWND rich = form.RichHelp.RichEdithWnd();
    const long at = form.RichHelp.Methods.Find(L"hotkeys", 0, -1, true, false);
    ASSERT_GE(at, 0);
    POINTL p{};
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at + 2);
    POINT screen{p.x + 2, p.y + 5};
    ClientToScreen(rich, &screen);
    ClickScreen(screen);
    EXPECT_EQ(form.History(), (std::vector<std::wstring>{L"index", L"hotkeys"}));

    RECT back{};
    GetWindowRect(form.ToolBtn[lanthForm::kBack].hWnd(), &back);
    ClickScreen({(back.left + back.right) / 2, (back.top + back.bottom) / 2});
    EXPECT_EQ(form.HistoryPos(), 1);
    EXPECT_TRUE(form.ToolBtn[lanthForm::kForward].Behavior.Enabled());
    form.Unload();
}

// The mouse as the user moves it: one input event at a time, each given time to arrive.
void MouseInput(DWORD flags, POINT at = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    }
    SendInput(1, &input, sizeof(INPUT));
    testsupport::PumpFor(150);
}

TEST(ViewersScreen, ASkinnedButtonClicksOnlyWhenReleasedOnIt)
{
    HWND bar = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(bar);
    Qel_SkinnedButton button;
    ASSERT_TRUE(button.Create(bar, 20, 20));
    button.Init();
    button.View.SetHeight(28);
    button.View.SetWidth(28);
    int clicks = 0, rightClicks = 0;
    button.Click = [&] { ++clicks; };
    button.RightClick = [&] { ++rightClicks; };
    RECT r{};
    GetWindowRect(button.hWnd(), &r);
    const POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const POINT off{r.right + 60, r.bottom + 30};  // on the bar, away from the button

    enum Step { kOn, kOff, kLeftDown, kLeftUp, kRightDown, kRightUp };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks, rightClicks;
        int state;  // after the last step
    } cases[] = {
        {"press and release on it", {kOn, kLeftDown, kLeftUp}, 1, 0, Qel_SkinnedButton::kHot},
        {"press, move off, release", {kOn, kLeftDown, kOff, kLeftUp}, 0, 0, Qel_SkinnedButton::kNormal},
        {"press, move off and back, release", {kOn, kLeftDown, kOff, kOn, kLeftUp}, 0, 0, Qel_SkinnedButton::kHot},
        {"right press and release on it", {kOn, kRightDown, kRightUp}, 0, 1, Qel_SkinnedButton::kHot},
        {"press off it, release on it", {kOff, kLeftDown, kOn, kLeftUp}, 0, 0, Qel_SkinnedButton::kHot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseInput(MOUSEEVENTF_MOVE, off);
        clicks = rightClicks = 0;
        for (Step step : c.steps) {
            switch (step) {
            case kOn:
                MouseInput(MOUSEEVENTF_MOVE, on);
                break;
            case kOff:
                MouseInput(MOUSEEVENTF_MOVE, off);
                break;
            case kLeftDown:
                MouseInput(MOUSEEVENTF_LEFTDOWN);
                break;
            case kLeftUp:
                MouseInput(MOUSEEVENTF_LEFTUP);
                break;
            case kRightDown:
                MouseInput(MOUSEEVENTF_RIGHTDOWN);
                break;
            case kRightUp:
                MouseInput(MOUSEEVENTF_RIGHTUP);
                break;
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(rightClicks, c.rightClicks);
        EXPECT_EQ(button.ButtonState(), c.state);
    }
    // Leaving the button ends its hot state.
    MouseInput(MOUSEEVENTF_MOVE, off);
    EXPECT_EQ(button.ButtonState(), Qel_SkinnedButton::kNormal);
    DestroyWindow(bar);
}

}  // namespace
