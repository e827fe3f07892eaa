/*
 * Draws the button from an off-screen strip four button-widths wide and drives a three-state
 * machine in state_ from raw mouse messages. RebuildSkin runs when SkinnedView's width, height or
 * icon change: it resizes the window and redraws every slot of the strip. Painting then copies
 * only the slot chosen by state_, or the last slot while Behavior is disabled. StaticWndProc finds
 * the object through GWLP_USERDATA, which Create sets and the destructor clears. Button-down
 * captures the mouse and presses, and button-up fires Click or RightClick.
 */
#include "viewers/skinned/Qel_SkinnedButton.h"

#include <cmath>

#include "controls/GraphicsHelpers.h"
#include "controls/StyleButtonDraw.h"

namespace {

constexpr wchar_t kClassName[] = L"Qel_SkinnedButton";

int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

Qel_SkinnedButton::Qel_SkinnedButton()
{
    // 64 × 16 holds four slots of the view's starting 16 × 16 size.
    surface_.Create(64, 16);
    View.SetOwner(&surface_, this);
}

Qel_SkinnedButton::~Qel_SkinnedButton()
{
    // Stops SkinnedView from calling RebuildSkin on a button that is being destroyed.
    View.owner_ = nullptr;
    // User data is cleared before DestroyWindow, so messages sent during destruction go to
    // DefWindowProc instead of this object.
    if (hWnd_) {
        ::SetWindowLongPtrW(hWnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hWnd_);
    }
}

bool Qel_SkinnedButton::Create(HWND parent, int left, int top)
{
    WNDCLASSW wc{};
    // The class is registered only the first time a button is created in this module.
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), kClassName, &wc)) {
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        ::RegisterClassW(&wc);
    }
    // Until user data is set just below, the messages sent during creation find no object and go
    // to DefWindowProc.
    hWnd_ = ::CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, top,
                              View.Width(), View.Height(), parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hWnd_)
        return false;
    ::SetWindowLongPtrW(hWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Lets Behavior.SetEnabled repaint this window.
    Behavior.SetHwnd(hWnd_);
    return true;
}

void Qel_SkinnedButton::Init()
{
    // Until Init runs, hwndTrack stays null and RequestMouseLeave does nothing, so hovering gets
    // no leave notice.
    track_.cbSize = sizeof track_;
    track_.dwFlags = TME_LEAVE;
    track_.hwndTrack = hWnd_;
    track_.dwHoverTime = 0;
}

void Qel_SkinnedButton::RequestMouseLeave()
{
    // TME_LEAVE is one-shot: after each WM_MOUSELEAVE it must be requested again, which MouseMove
    // does on the next entry.
    if (track_.hwndTrack)
        ::TrackMouseEvent(&track_);
}

void Qel_SkinnedButton::Repaint()
{
    // FALSE skips erasing because the blit covers the whole client area. UpdateWindow paints at
    // once instead of waiting for the queue.
    if (hWnd_) {
        ::InvalidateRect(hWnd_, nullptr, FALSE);
        ::UpdateWindow(hWnd_);
    }
}

void Qel_SkinnedButton::RebuildSkin()
{
    const int W = View.Width();
    const int H = View.Height();
    if (hWnd_)
        ::SetWindowPos(hWnd_, nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    using namespace StyleButtonDraw;
    const COLORREF base = TranslateColor(0xFFD1AD);
    // Slot i spans x from i·W to (i+1)·W: normal, hot and pressed match state_ 0 to 2, and the
    // disabled slot sits at 3·W.
    surface_.Resize(4 * W, H);
    const HDC dc = surface_.hDC();
    // For H = 16, 16 / 2.7 ≈ 5.93 gives t = 6, and 16 − 5.93 ≈ 10.07 gives b = 10; the two add up
    // to H.
    const int t = RoundHalfEven(H / 2.7);
    const int b = RoundHalfEven(H - H / 2.7);
    const auto bands = [&](int x, COLORREF up1, COLORREF up2, COLORREF low1, COLORREF low2) {
        GraphicsHelpers::DrawGradientRect(dc, x, 0, W, t, up1, up2, 1);
        GraphicsHelpers::DrawGradientRect(dc, x, t, W, b, low1, low2, 1);
    };
    const COLORREF normalUp1 = AverageColor(ShadeColor(base, 0.07f), base);
    const COLORREF normalUp2 = AverageColor(ShadeColor(base, 0.09f), 0xFFFFFF);
    const COLORREF normalLow1 = ShadeColor(base, 0.03f);
    const COLORREF outline = ShadeColor(base, -0.34f);

    bands(0, normalUp1, normalUp2, normalLow1, base);
    View.DrawSkinIcon(0, 0, W, H, true);

    bands(W, TranslateColor(0xACEAFF), TranslateColor(0xE1FFFF), TranslateColor(0x99E4FF), TranslateColor(0x67D7FF));
    View.DrawSkinIcon(W, 0, W, H, true);
    // Only the hot and pressed slots get an outline frame.
    DrawFrameRect(dc, W, 0, W, H, outline);

    bands(2 * W, TranslateColor(0x51AFFF), TranslateColor(0x58C1FF), TranslateColor(0x5FD3FF),
          TranslateColor(0x468FFF));
    View.DrawSkinIcon(2 * W, 0, W, H, true);
    DrawFrameRect(dc, 2 * W, 0, W, H, outline);

    // The disabled slot reuses the normal colours; only its icon is drawn grey.
    bands(3 * W, normalUp1, normalUp2, normalLow1, base);
    View.DrawSkinIcon(3 * W, 0, W, H, false);
    Repaint();
}

void Qel_SkinnedButton::UserControl_Paint(HDC hDC)
{
    RECT client{};
    ::GetClientRect(hWnd_, &client);
    const int W = View.Width();
    int source = -1;
    // Disabled takes priority over any state. A state outside 0 to 2 leaves source at -1, and
    // nothing is drawn.
    if (!Behavior.Enabled())
        source = 3 * W;
    else if (state_ >= kNormal && state_ <= kPressed)
        source = state_ * W;
    if (source >= 0)
        GraphicsHelpers::BlitCopy(hDC, 0, 0, client.right, client.bottom, surface_.hDC(), source, 0);
}

void Qel_SkinnedButton::MouseMove()
{
    POINT p{};
    ::GetCursorPos(&p);
    // Under capture, moves arrive even when the pointer is outside, so the cursor's real window is
    // checked instead.
    if (::WindowFromPoint(p) == hWnd_) {
        // Only the first move inside acts, so later moves do not turn a held press back to hot.
        if (hover_)
            return;
        hover_ = true;
        RequestMouseLeave();
        state_ = kHot;
        Repaint();
    } else if (hover_) {
        // Still told while a mouse button is held: moving off cancels the press.
        hover_ = false;
        if (state_ == kHot || state_ == kPressed) {
            state_ = kNormal;
            Repaint();
        }
    }
}

void Qel_SkinnedButton::MouseUp(int button)
{
    // A release counts only after a press that moving off did not cancel. The middle button (4)
    // just returns the button to hot.
    if (!Behavior.Enabled() || state_ != kPressed)
        return;
    state_ = kHot;
    Repaint();
    if (button == 1 && Click)
        Click();
    else if (button == 2 && RightClick)
        RightClick();
}

LRESULT CALLBACK Qel_SkinnedButton::StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Qel_SkinnedButton*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(hWnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = ::BeginPaint(hWnd, &ps);
        self->UserControl_Paint(dc);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        self->MouseMove();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        ::SetCapture(hWnd);
        self->state_ = kPressed;
        self->Repaint();
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (::GetCapture() == hWnd)
            ::ReleaseCapture();
        // 1 is left, 2 is right and 4 is middle, as MouseUp expects.
        self->MouseUp(msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4);
        return 0;
    case WM_MOUSELEAVE:
        // Clearing hover_ lets the next move inside request leave tracking again.
        self->hover_ = false;
        self->state_ = kNormal;
        self->Repaint();
        return 0;
    default:
        return ::DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}
