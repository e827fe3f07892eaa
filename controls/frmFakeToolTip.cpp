#include "controls/frmFakeToolTip.h"

#include "common/CompDefaultPrefs.h"
#include "controls/GraphicsHelpers.h"

namespace {

// The form's design size, in twips: 211 x 50 pixels at 15 twips per pixel.
constexpr int kWidthTwips = 3165;
constexpr int kHeightTwips = 750;
constexpr int kMenuFont = 4;

} // namespace

frmFakeToolTip& frmFakeToolTip::DefaultInstance()
{
    static frmFakeToolTip instance;
    instance.EnsureLoaded();
    return instance;
}

void frmFakeToolTip::EnsureLoaded()
{
    if (Loaded())
        return;
    forms::FormStyle style;
    style.style = WS_POPUP;
    // A tool window keeps the balloon off the taskbar.
    style.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    style.x = 0;
    style.y = 0;
    style.width = TwipsToPixelsX(kWidthTwips);
    style.height = TwipsToPixelsY(kHeightTwips);
    Load(L"", style);
}

void frmFakeToolTip::Form_Load()
{
    m_Margin = 8;
    m_PointerHeight = 8;
    m_PointerLeft = 26;
    m_Triangle[0] = POINT{m_PointerLeft, m_PointerHeight};
    m_Triangle[1] = POINT{m_PointerLeft + m_PointerHeight, m_PointerHeight};
    m_Triangle[2] = POINT{m_PointerLeft + m_PointerHeight / 2, 0};
    m_Font = GetDefaultFontHandle(kMenuFont);
    m_Text.clear();
    m_TextRect = RECT{};
    m_WindowRgn = nullptr;
    m_FrameRgn.reset();
    m_FrameBrush.reset(CreateSolidBrush(kFrameColor));
    m_OwnerWindowActive = true;
}

void frmFakeToolTip::TextSet(const std::wstring& Text)
{
    EnsureLoaded();
    m_FrameRgn.reset();

    {
        WindowDC dc(hWnd());
        SelectGuard font(dc.get(), m_Font);
        m_TextRect = GraphicsHelpers::MeasureText(dc.get(), Text);
    }
    const int w = m_TextRect.right;
    const int h = m_TextRect.bottom;

    // Ten pixels wider than the balloon; the height never changes.
    RECT window{};
    GetWindowRect(hWnd(), &window);
    SetWindowPos(hWnd(), nullptr, 0, 0, 2 * m_Margin + w + 10, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);

    HRGN shape = CreateRoundRectRgn(0, m_PointerHeight, 2 * m_Margin + w,
                                    2 * m_Margin + h + m_PointerHeight, 6, 6);
    UniqueRegion pointer(CreatePolygonRgn(m_Triangle, 3, ALTERNATE));
    if (shape && pointer) {
        CombineRgn(shape, shape, pointer.get(), RGN_OR);
        CombineRgn(pointer.get(), shape, nullptr, RGN_COPY);
        m_FrameRgn = std::move(pointer);
    }
    // The window owns the region once it accepts it and deletes the one it replaces.
    if (shape && !SetWindowRgn(hWnd(), shape, TRUE)) {
        DeleteObject(shape);
        shape = nullptr;
    }
    m_WindowRgn = shape;
    m_Text = Text;
}

void frmFakeToolTip::ShowTip(int TipX, int TipY)
{
    EnsureLoaded();
    const int left = TipX - m_PointerLeft - m_PointerHeight / 2;
    SetWindowPos(hWnd(), HWND_TOPMOST, left, TipY, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

void frmFakeToolTip::SubClsOwner(HWND OwnerHWnd)
{
    EnsureLoaded();
    m_Owner = OwnerHWnd;
    HookMessage(this, OwnerHWnd, WM_MOVE);
    HookMessage(this, OwnerHWnd, WM_ACTIVATE);
}

void frmFakeToolTip::Form_Paint(HDC hDC)
{
    if (m_FrameRgn)
        FrameRgn(hDC, m_FrameRgn.get(), m_FrameBrush.get(), 1, 1);
    SelectGuard font(hDC, m_Font);
    SetTextColor(hDC, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(hDC, kBackColor);
    SetBkMode(hDC, TRANSPARENT);
    RECT rect{m_Margin, m_PointerHeight + m_Margin, m_TextRect.right + m_Margin,
              m_TextRect.bottom + m_PointerHeight + m_Margin};
    GraphicsHelpers::DrawTextInRect(hDC, m_Text, rect, 0);
}

void frmFakeToolTip::Form_MouseDown()
{
    if (m_ClickFocusWindow)
        SetFocus(m_ClickFocusWindow);
    else
        Hide();
}

void frmFakeToolTip::Form_Unload(int& /*cancel*/)
{
    m_FrameRgn.reset();
    m_FrameBrush.reset();
    m_WindowRgn = nullptr;
    UnhookMessage(this, m_Owner, WM_MOVE);
    UnhookMessage(this, m_Owner, WM_ACTIVATE);
    m_Owner = nullptr;
}

LRESULT frmFakeToolTip::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(hWnd(), &client);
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
    if (hWnd != m_Owner)
        return 0;
    switch (iMsg) {
    case WM_MOVE:
        if (Visible())
            Hide();
        break;
    case WM_ACTIVATE:
        // The low word alone tells deactivation: a window minimised while losing the
        // activation sets the high word as well.
        if (LOWORD(wParam) == WA_INACTIVE) {
            m_OwnerWindowActive = false;
            if (Visible())
                Hide();
        } else {
            m_OwnerWindowActive = true;
        }
        break;
    default:
        break;
    }
    return 0;
}
