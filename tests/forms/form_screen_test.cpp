// A shown form really reaches the screen: what it paints can be read back from the desktop.
#include "forms/DoEvents.h"
#include "forms/Form.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

class RedForm : public forms::Form {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Filling the whole client area red on erase and returning nonzero marks the background as
        // done, so the form shows solid red.
        if (msg == WM_ERASEBKGND) {
            RECT rc;
            GetClientRect(hWnd(), &rc);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(reinterpret_cast<HDC>(wParam), &rc, red);
            DeleteObject(red);
            return 1;
        }
        return Form::WindowProc(msg, wParam, lParam);
    }
};

TEST(FormOnScreen, PaintedPixelsAreOnTheDesktop)
{
    RedForm form;
    forms::FormStyle style;
    style.style = WS_POPUP;
    // Topmost so no other window covers the sampled point.
    style.exStyle = WS_EX_TOPMOST;
    style.x = 100;
    style.y = 100;
    style.width = 200;
    style.height = 150;
    ASSERT_TRUE(form.Load(L"Red", style));
    form.Show();
    UpdateWindow(form.hWnd());
    COLORREF seen = CLR_INVALID;
    // Polls for about a second, running messages between reads so the form can paint, and stops as
    // soon as red is seen.
    for (int i = 0; i < 50 && seen != RGB(255, 0, 0); ++i) {
        forms::DoEvents();
        Sleep(20);
        HDC screen = GetDC(nullptr);
        // (200, 175) is the form's centre: 100 + 200 / 2 across and 100 + 150 / 2 down.
        seen = GetPixel(screen, 200, 175);
        ReleaseDC(nullptr, screen);
    }
    EXPECT_EQ(seen, RGB(255, 0, 0));
    form.Unload();
    testsupport::DrainQuit();
}

}  // namespace
