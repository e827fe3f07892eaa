#include "settings/controls/Qel_ButtonBar.h"

#include <cmath>

#include "controls/GraphicsHelpers.h"
#include "controls/StyleButtonDraw.h"
#include "forms/Conversion.h"

namespace {

constexpr wchar_t kClassName[] = L"Qel_ButtonBar";

int ClientWidth(HWND hWnd)
{
    RECT r{};
    ::GetClientRect(hWnd, &r);
    return r.right;
}

int ClientHeight(HWND hWnd)
{
    RECT r{};
    ::GetClientRect(hWnd, &r);
    return r.bottom;
}

}  // namespace

Qel_ButtonBar::~Qel_ButtonBar()
{
    if (hWnd_) {
        ::SetWindowLongPtrW(hWnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hWnd_);
    }
}

bool Qel_ButtonBar::Create(HWND parent, int left, int top, int width, int height)
{
    WNDCLASSW wc{};
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), kClassName, &wc)) {
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        ::RegisterClassW(&wc);
    }
    hWnd_ = ::CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, left, top, width,
                              height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hWnd_)
        return false;
    ::SetWindowLongPtrW(hWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    UserControl_Initialize();
    return true;
}

void Qel_ButtonBar::SetHeightInPix(int theHeight)
{
    RECT r{};
    ::GetWindowRect(hWnd_, &r);
    ::SetWindowPos(hWnd_, nullptr, 0, 0, r.right - r.left, theHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Qel_ButtonBar::Move(int left, int top, int width, int height)
{
    ::MoveWindow(hWnd_, left, top, width, height, TRUE);
}

void Qel_ButtonBar::SetVisible(bool visible)
{
    ::ShowWindow(hWnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void Qel_ButtonBar::DrawBar(HDC hDC, int H, int left, int right)
{
    using namespace StyleButtonDraw;
    using GraphicsHelpers::DrawGradientRect;
    const COLORREF base = TranslateColor(0xFFD1AD);
    const COLORREF upper = AverageColor(ShadeColor(base, 0.07f), base);
    const COLORREF top = AverageColor(ShadeColor(base, 0.09f), TranslateColor(0xFFFFFF));
    const int t = static_cast<int>(Conversion::RoundHalfEven(H / 2.7));
    // The upper band runs from the lightest colour down; the lower one from the base colour
    // down to a slightly lighter shade.
    DrawGradientRect(hDC, left, 0, right - left, t, upper, top, 1);
    DrawGradientRect(hDC, left, t, right - left, H - t, ShadeColor(base, 0.03f), base, 1);
}

void Qel_ButtonBar::UserControl_Initialize()
{
    width_ = ClientWidth(hWnd_);
    height_ = ClientHeight(hWnd_);
    surface_.Create(width_, height_);
    DrawBar(surface_.hDC(), height_, 0, width_);
}

void Qel_ButtonBar::UserControl_Resize()
{
    const int width = ClientWidth(hWnd_);
    const int height = ClientHeight(hWnd_);
    if (height == height_ && width == width_)
        return;  // the same size keeps the surface as painted
    width_ = width;
    height_ = height;
    surface_.Resize(width_, height_);
    DrawBar(surface_.hDC(), height_, 0, width_);
}

void Qel_ButtonBar::UserControl_Paint(HDC hDC)
{
    GraphicsHelpers::BlitCopy(hDC, 0, 0, ClientWidth(hWnd_), ClientHeight(hWnd_), surface_.hDC(), 0, 0);
}

LRESULT CALLBACK Qel_ButtonBar::StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Qel_ButtonBar*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
        case WM_SIZE:
            self->UserControl_Resize();
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = ::BeginPaint(hWnd, &ps);
            self->UserControl_Paint(dc);
            ::EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            self->UserControl_Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        default:
            break;
        }
    }
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}
