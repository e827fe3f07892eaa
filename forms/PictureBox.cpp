/*
 * Implements the picture box on top of Window. Create makes the window and keeps its own device
 * context, and the place getters read the window rectangle back into parent coordinates.
 * WindowProc fills the background, calls Paint, and turns button releases into MouseUp and Click.
 * pressed_ and mouse capture make Click need both a press and a release on the box.
 */
#include "forms/PictureBox.h"

#include <windowsx.h>

namespace forms {

namespace {

// A device context of its own, as the runtime's picture box has: owners keep its handle.
const WindowClass kPictureBoxClass{L"VelmoraPictureBox", CS_OWNDC, IDC_ARROW, nullptr};

int ShiftState(WPARAM keys)
{
    // Button messages carry Shift and Ctrl in wParam but not Alt, so Alt is read from the keyboard
    // state; Ctrl+Alt gives 2|4 = 6.
    return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

bool PictureBox::Create(HWND parent, int left, int top, int width, int height, COLORREF backColor, bool takesMouse)
{
    // A second Create on a live box keeps the first window and ignores the new colour and mouse
    // setting.
    if (hWnd())
        return true;
    backColor_ = backColor;
    takesMouse_ = takesMouse;
    WindowPlace place;
    place.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    place.x = left;
    place.y = top;
    place.width = width;
    place.height = height;
    place.parent = parent;
    if (!CreateWindowOf(kPictureBoxClass, L"", place))
        return false;
    // With CS_OWNDC this DC lasts as long as the window, so it is fetched once and kept;
    // WindowDestroyed clears it.
    hdc_ = GetDC(hWnd());
    return true;
}

RECT PictureBox::PlaceInParent() const
{
    RECT r{};
    if (!hWnd())
        return r;
    GetWindowRect(hWnd(), &r);
    // Treats the RECT as two POINTs (top-left, bottom-right) and maps both from screen to parent
    // client coordinates.
    MapWindowPoints(nullptr, GetParent(hWnd()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void PictureBox::Move(int left, int top, int width, int height)
{
    if (hWnd())
        SetWindowPos(hWnd(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int PictureBox::Left() const
{
    return PlaceInParent().left;
}

int PictureBox::Top() const
{
    return PlaceInParent().top;
}

int PictureBox::Width() const
{
    const RECT r = PlaceInParent();
    return r.right - r.left;
}

int PictureBox::Height() const
{
    const RECT r = PlaceInParent();
    return r.bottom - r.top;
}

void PictureBox::Refresh()
{
    if (hWnd())
        RedrawWindow(hWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool PictureBox::IsPictureBox(HWND window)
{
    return dynamic_cast<PictureBox*>(Window::FromHandle(window)) != nullptr;
}

LRESULT PictureBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse message to the window beneath within the same thread.
        if (!takesMouse_)
            return HTTRANSPARENT;
        break;
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hWnd(), &r);
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const COLORREF old = SetBkColor(dc, backColor_);
        // ETO_OPAQUE with no text just fills the rectangle with the background colour; returning 1
        // reports the background erased.
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        SetBkColor(dc, old);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region even when no Paint handler is set; otherwise
        // WM_PAINT would keep arriving.
        BeginPaint(hWnd(), &ps);
        if (Paint)
            Paint();
        EndPaint(hWnd(), &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        pressed_ = true;
        SetCapture(hWnd());
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const int button = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
        bool clicked = false;
        // Only a left release that follows a press seen here can click, and only inside the client
        // area. Pressing, dragging off and releasing outside gives MouseUp but no Click.
        if (msg == WM_LBUTTONUP && pressed_) {
            pressed_ = false;
            ReleaseCapture();
            RECT r{};
            GetClientRect(hWnd(), &r);
            clicked = PtInRect(&r, POINT{x, y}) != FALSE;
        }
        // Copies: a handler may hide the form, run messages and so reach this box again.
        if (auto up = MouseUp)
            up(button, ShiftState(wParam), x, y);
        if (clicked)
            if (auto click = Click)
                click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Lost capture cancels the pending click, so a later release gives no Click.
        pressed_ = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(hWnd(), msg, wParam, lParam);
}

}  // namespace forms
