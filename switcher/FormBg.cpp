/*
 * A borderless popup that covers the primary screen. Form_Load fills it with Picture1 in
 * kBackColor and makes it layered with a uniform kAlpha opacity. Releasing any mouse button over
 * it hides both preview_ and the form itself.
 */
#include "switcher/FormBg.h"
#include "switcher/Transparent.h"

#include "common/user32.h"

bool FormBg::LoadForm()
{
    return Load(L"", ScreenStyle());
}

forms::FormStyle FormBg::ScreenStyle()
{
    forms::FormStyle style;
    style.style = WS_POPUP;
    style.exStyle = WS_EX_TOOLWINDOW;
    style.x = 0;
    style.y = 0;
    style.width = GetSystemMetrics(SM_CXSCREEN);
    style.height = GetSystemMetrics(SM_CYSCREEN);
    return style;
}

void FormBg::Form_Load()
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Sizes the window to the screen again at load time.
    SetWindowPos(hWnd(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Picture1.Create(hWnd(), 0, 0, width, height, kBackColor, false);
    // The layered style is added after creation, so SetLayeredWindowAttributes can apply one alpha
    // value to the whole window; the colour key 0 is ignored under LWA_ALPHA.
    SetWindowExStyle(hWnd(), GetWindowExStyle(hWnd()) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hWnd(), 0, kAlpha, LWA_ALPHA);
}

void FormBg::Form_Resize()
{
    Picture1.Move(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void FormBg::Form_MouseUp(int /*Button*/)
{
    // Nothing is signalled and no thumbnail is published: the preview just closes.
    preview_.Hide();
    Hide();
}

LRESULT FormBg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        Form_Resize();
        break;
    case WM_DISPLAYCHANGE:
        // The form always covers the screen, whatever its size.
        Transparent::CoverScreen(hWnd());
        break;
    case WM_LBUTTONUP:
        // The left, right and middle buttons are passed as 1, 2 and 4.
        Form_MouseUp(1);
        return 0;
    case WM_RBUTTONUP:
        Form_MouseUp(2);
        return 0;
    case WM_MBUTTONUP:
        Form_MouseUp(4);
        return 0;
    default:
        break;
    }
    return Form::WindowProc(msg, wParam, lParam);
}
