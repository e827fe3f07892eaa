#include <gtest/gtest.h>

#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/Form1.h"
#include "viewers/forms/lanthForm.h"

#include <richedit.h>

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

}  // namespace
