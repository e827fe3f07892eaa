#include "forms/PictureBox.h"

#include "forms/App.h"

#include <windowsx.h>

namespace forms {

namespace {

const wchar_t kPictureBoxClass[] = L"VelmoraPictureBox";

ATOM RegisterPictureBoxClass(WNDPROC proc)
{
    static ATOM atom = 0;
    if (atom)
        return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // A device context of its own, as the runtime's picture box has: owners keep its handle.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(PictureBox*);
    wc.hInstance = App::hInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPictureBoxClass;
    atom = RegisterClassExW(&wc);
    return atom;
}

int ShiftState(WPARAM keys)
{
    return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

PictureBox::~PictureBox()
{
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, 0, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        hdc_ = nullptr;
        DestroyWindow(hwnd);
    }
}

bool PictureBox::Create(HWND parent, int left, int top, int width, int height, COLORREF backColor, bool takesMouse)
{
    if (hwnd_ || !RegisterPictureBoxClass(StaticWndProc))
        return hwnd_ != nullptr;
    backColor_ = backColor;
    takesMouse_ = takesMouse;
    HWND hwnd = CreateWindowExW(0, kPictureBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, top, width,
                                height, parent, nullptr, App::hInstance(), this);
    if (!hwnd)
        return false;
    hdc_ = GetDC(hwnd);
    return true;
}

RECT PictureBox::PlaceInParent() const
{
    RECT r{};
    if (!hwnd_)
        return r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void PictureBox::Move(int left, int top, int width, int height)
{
    if (hwnd_)
        SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (hwnd_)
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool PictureBox::IsPictureBox(HWND window)
{
    wchar_t name[32] = {};
    return GetClassNameW(window, name, 32) > 0 && lstrcmpW(name, kPictureBoxClass) == 0;
}

LRESULT PictureBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCHITTEST:
        if (!takesMouse_)
            return HTTRANSPARENT;
        break;
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd_, &r);
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const COLORREF old = SetBkColor(dc, backColor_);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        SetBkColor(dc, old);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd_, &ps);
        if (Paint)
            Paint();
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        pressed_ = true;
        SetCapture(hwnd_);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const int button = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
        bool clicked = false;
        if (msg == WM_LBUTTONUP && pressed_) {
            pressed_ = false;
            ReleaseCapture();
            RECT r{};
            GetClientRect(hwnd_, &r);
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
        pressed_ = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK PictureBox::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* box = static_cast<PictureBox*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(box));
        box->hwnd_ = hwnd;
    }
    auto* box = reinterpret_cast<PictureBox*>(GetWindowLongPtrW(hwnd, 0));
    if (!box)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        box->hwnd_ = nullptr;
        box->hdc_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return box->WindowProc(msg, wParam, lParam);
}

}  // namespace forms
