/*
 * The balloon form is created on demand: DefaultInstance and each public entry point call
 * EnsureLoaded, which creates a hidden top-most popup, and Form_Load sets its pointer geometry,
 * font and frame brush. TextSet measures the text, resizes the window and builds a
 * rounded-rectangle-plus-triangle region. The window takes that region, and a copy is kept so
 * Form_Paint can draw the outline. ShowTip then places the window so the triangle's apex lands on
 * a screen point, so TextSet should run first. SubClsOwner hooks the owner's WM_MOVE and
 * WM_ACTIVATE, which reach ISubclass_WindowProc and hide the balloon; Form_Unload releases the GDI
 * objects and removes the hooks.
 */
#include "controls/frmFakeToolTip.h"

#include "common/CompDefaultPrefs.h"
#include "controls/GraphicsHelpers.h"

namespace {

// The form's design size, in twips: 211 x 50 pixels at 15 twips per pixel.
constexpr int kWidthTwips = 3165;
constexpr int kHeightTwips = 750;
constexpr int kMenuFont = 4;

} // namespace

// A function-local static is constructed once, on the first call; EnsureLoaded runs on every call,
// so a balloon that was unloaded is created again.
frmFakeToolTip& frmFakeToolTip::DefaultInstance()
{
    static frmFakeToolTip instance;
    instance.EnsureLoaded();
    return instance;
}

void frmFakeToolTip::EnsureLoaded()
{
    // Repeated calls from every public member cost only this check once the window exists.
    if (Loaded())
        return;
    forms::FormStyle style;
    style.style = WS_POPUP;
    // A tool window keeps the balloon off the taskbar.
    style.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    // A balloon left loaded must not keep the program alive after its last real form.
    style.keepsProgramRunning = false;
    style.x = 0;
    style.y = 0;
    style.width = TwipsToPixelsX(kWidthTwips);
    style.height = TwipsToPixelsY(kHeightTwips);
    Load(L"", style);
}

void frmFakeToolTip::Form_Load()
{
    margin_ = 8;
    pointerHeight_ = 8;
    pointerLeft_ = 26;
    // With pointerLeft_ 26 and pointerHeight_ 8 the triangle is (26,8), (34,8), (30,0): its base
    // lies on the rectangle's top edge at y 8 and its apex is at (30,0).
    triangle_[0] = POINT{pointerLeft_, pointerHeight_};
    triangle_[1] = POINT{pointerLeft_ + pointerHeight_, pointerHeight_};
    triangle_[2] = POINT{pointerLeft_ + pointerHeight_ / 2, 0};
    font_ = GetDefaultFontHandle(kMenuFont);
    text_.clear();
    textRect_ = RECT{};
    // Only forgotten, not deleted: a region handed to SetWindowRgn belongs to the window.
    windowRgn_ = nullptr;
    frameRgn_.reset();
    frameBrush_.reset(CreateSolidBrush(kFrameColor));
    // Assumed active until a WM_ACTIVATE with WA_INACTIVE says otherwise.
    ownerWindowActive_ = true;
}

void frmFakeToolTip::TextSet(const std::wstring& Text)
{
    EnsureLoaded();
    // Dropped first so that, if building the new region fails, Form_Paint draws no outline of the
    // old text.
    frameRgn_.reset();

    {
        WindowDC dc(hWnd());
        SelectGuard font(dc.get(), font_);
        // The measured rectangle's right and bottom are used below as the text's width and height
        // in pixels.
        textRect_ = GraphicsHelpers::MeasureText(dc.get(), Text);
    }
    const int w = textRect_.right;
    const int h = textRect_.bottom;

    // Ten pixels wider than the balloon; the height never changes.
    RECT window{};
    GetWindowRect(hWnd(), &window);
    // For text 100 pixels wide with margin_ 8, the rounded rectangle is 116 pixels wide and the
    // window 126; text taller than the window is cut off by it.
    SetWindowPos(hWnd(), nullptr, 0, 0, 2 * margin_ + w + 10, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);

    // For text 14 pixels high the rectangle spans y 8 to 38, with 6-pixel corner ellipses; the 8
    // pixels above it hold the triangle.
    HRGN shape = CreateRoundRectRgn(0, pointerHeight_, 2 * margin_ + w,
                                    2 * margin_ + h + pointerHeight_, 6, 6);
    UniqueRegion pointer(CreatePolygonRgn(triangle_, 3, ALTERNATE));
    if (shape && pointer) {
        CombineRgn(shape, shape, pointer.get(), RGN_OR);
        // The union is copied into the pointer region, so frameRgn_ owns a separate copy for
        // painting while shape goes to the window.
        CombineRgn(pointer.get(), shape, nullptr, RGN_COPY);
        frameRgn_ = std::move(pointer);
    }
    // The window owns the region once it accepts it and deletes the one it replaces.
    if (shape && !SetWindowRgn(hWnd(), shape, TRUE)) {
        DeleteObject(shape);
        shape = nullptr;
    }
    // Kept only as a record of the window's current region; nullptr when none could be set.
    windowRgn_ = shape;
    text_ = Text;
}

void frmFakeToolTip::ShowTip(int TipX, int TipY)
{
    EnsureLoaded();
    // The apex lies at x pointerLeft_ + pointerHeight_/2 and y 0 inside the window, so TipX 500
    // gives left 470 and TipY is the top edge.
    const int left = TipX - pointerLeft_ - pointerHeight_ / 2;
    // SWP_NOSIZE keeps the width TextSet chose, and HWND_TOPMOST raises the balloon above other
    // top-most windows again on every show.
    SetWindowPos(hWnd(), HWND_TOPMOST, left, TipY, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

void frmFakeToolTip::SubClsOwner(HWND OwnerHWnd)
{
    EnsureLoaded();
    // Stored before hooking, since ISubclass_WindowProc ignores messages from any other window.
    owner_ = OwnerHWnd;
    HookMessage(this, OwnerHWnd, WM_MOVE);
    HookMessage(this, OwnerHWnd, WM_ACTIVATE);
}

void frmFakeToolTip::Form_Paint(HDC hDC)
{
    // A 1-pixel outline in the frame colour along the region's edge, skipped when no region could
    // be built.
    if (frameRgn_)
        FrameRgn(hDC, frameRgn_.get(), frameBrush_.get(), 1, 1);
    SelectGuard font(hDC, font_);
    SetTextColor(hDC, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(hDC, kBackColor);
    SetBkMode(hDC, TRANSPARENT);
    // The text sits margin_ pixels inside the rounded rectangle, which itself starts below the
    // pointer.
    RECT rect{margin_, pointerHeight_ + margin_, textRect_.right + margin_,
              textRect_.bottom + pointerHeight_ + margin_};
    GraphicsHelpers::DrawTextInRect(hDC, text_, rect, 0);
}

void frmFakeToolTip::Form_MouseDown()
{
    if (clickFocusWindow_)
        SetFocus(clickFocusWindow_);
    else
        Hide();
}

void frmFakeToolTip::Form_Unload(int& /*cancel*/)
{
    frameRgn_.reset();
    frameBrush_.reset();
    windowRgn_ = nullptr;
    // Unhooked through owner_ before it is cleared, so the owner's messages stop reaching this
    // form.
    UnhookMessage(this, owner_, WM_MOVE);
    UnhookMessage(this, owner_, WM_ACTIVATE);
    owner_ = nullptr;
}

LRESULT frmFakeToolTip::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(hWnd(), &client);
        // The window region clips this fill, so only the balloon's shape shows the back colour;
        // returning 1 reports the background as erased.
        GraphicsHelpers::FillSolidRect(reinterpret_cast<HDC>(wParam), client, kBackColor);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hWnd(), &ps)) {
            Form_Paint(dc);
            EndPaint(hWnd(), &ps);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        Form_MouseDown();
        return 0;
    default:
        return Form::WindowProc(msg, wParam, lParam);
    }
}

int frmFakeToolTip::MsgResponse(UINT& CurrentMessage)
{
    // The owner's own procedure runs first; the balloon only reacts.
    if (CurrentMessage == WM_MOVE || CurrentMessage == WM_ACTIVATE)
        return kResponseBefore;
    return kResponseConsume;
}

LRESULT frmFakeToolTip::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    return ISubclass_WindowProc(hWnd, iMsg, wParam);
}

LRESULT frmFakeToolTip::ISubclass_WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam)
{
    // Guards against messages from a window that is no longer the owner.
    if (hWnd != owner_)
        return 0;
    switch (iMsg) {
    case WM_MOVE:
        // Any move of the owner leaves the apex off its point, so the balloon hides instead of
        // following.
        if (Visible())
            Hide();
        break;
    case WM_ACTIVATE:
        // The low word alone tells deactivation: a window minimised while losing the
        // activation sets the high word as well.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Recorded even when the balloon is hidden, so OwnerWindowActive stays accurate.
            ownerWindowActive_ = false;
            if (Visible())
                Hide();
        } else {
            ownerWindowActive_ = true;
        }
        break;
    default:
        break;
    }
    return 0;
}
