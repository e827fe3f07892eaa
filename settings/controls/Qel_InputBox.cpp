/*
 * Hosts a Win32 edit window inside a user control and subclasses both windows to turn their
 * messages into the KeyDown, KeyPress, KeyUp and KeyEnter callbacks. Init creates the edit window
 * and hands its handle to View, Behavior and Methods, which act on the window once it exists.
 * TranslateAccel keeps keys a form would take for itself inside the edit box. Focus given to the
 * control window is moved on to the edit window, which then activates the control's in-place hook
 * record.
 */
#include "settings/controls/Qel_InputBox.h"

#include "common/CompDefaultPrefs.h"
#include "common/user32.h"
#include "forms/Form.h"

namespace {

// The messages hooked on the control window, then on the edit window, in hook order.
constexpr UINT kControlMessages[] = {WM_SETFOCUS, WM_COMMAND};
// AttachEditMessages and DetachEditMessages walk this same list, so hooks and unhooks always pair
// up.
constexpr UINT kEditMessages[] = {WM_SETFOCUS,   WM_MOUSEACTIVATE, WM_CHAR,       WM_LBUTTONDOWN,
                                  WM_LBUTTONUP,  WM_MBUTTONDOWN,   WM_MBUTTONUP,  WM_RBUTTONDOWN,
                                  WM_RBUTTONUP,  WM_KEYDOWN,       WM_KEYUP};

bool IsKeyDown(int virtualKey)
{
    // The high bit is set while the key is physically down at the time of the call.
    return (::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

}  // namespace

std::int16_t GetShiftState()
{
    // Shift with Alt gives 1 | 4 = 5, and Ctrl with Alt gives 6.
    return static_cast<std::int16_t>((IsKeyDown(VK_SHIFT) ? 1 : 0) | (IsKeyDown(VK_CONTROL) ? 2 : 0) |
                                     (IsKeyDown(VK_MENU) ? 4 : 0));
}

std::int16_t GetMouseButtons()
{
    return static_cast<std::int16_t>((IsKeyDown(VK_LBUTTON) ? 1 : 0) | (IsKeyDown(VK_RBUTTON) ? 2 : 0) |
                                     (IsKeyDown(VK_MBUTTON) ? 4 : 0));
}

Qel_InputBox::Qel_InputBox()
{
    InitIPAO(hookRecord_, this);
}

Qel_InputBox::~Qel_InputBox()
{
    // The edit window and its hooks go first, while the hook record is still live.
    DestroyEditWindow();
    TerminateIPAO(hookRecord_);
    if (controlWindow_) {
        for (UINT m : kControlMessages)
            UnhookMessage(this, controlWindow_, m);
    }
}

void Qel_InputBox::Init()
{
    DestroyEditWindow();
    // Any earlier edit window is already gone, so a design-time call leaves none.
    if (!AmbientUserMode() || !hWnd())
        return;  // at design time, or not placed: nothing to host
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | ES_AUTOHSCROLL;
    if (Behavior.ReadOnly())
        style |= ES_READONLY;
    const DWORD exStyle = View.Border() ? WS_EX_CLIENTEDGE : 0;
    controlWindow_ = hWnd();
    RECT client{};
    ::GetClientRect(controlWindow_, &client);
    // The edit window fills the control's client area from its top-left corner.
    editWindow_ = CreateApiWindow(L"Edit", style, exStyle, 0, 0, client.right, client.bottom, controlWindow_);
    if (!editWindow_)
        return;
    ::EnableWindow(editWindow_, TRUE);
    AttachEditMessages();
    View.SetHwnd(editWindow_);
    Behavior.SetHwnd(editWindow_);
    Methods.SetHwnd(editWindow_);
    // The edit window takes the same default font, 4, whose height sets the box's height below.
    SendWindowMessage(editWindow_, WM_SETFONT, reinterpret_cast<WPARAM>(GetDefaultFontHandle(4)), 0);

    // One line of the menu font and 4 pixels.
    SetHeight(forms::Form::PixelsToTwipsY(GetDefaultFontHeight(4, hDC()) + 4));
    // The height change above may not raise a resize, so the edit window is fitted here.
    UserControl_Resize();
}

RECT Qel_InputBox::Bounds() const
{
    RECT r{};
    if (!hWnd())
        return r;
    ::GetWindowRect(hWnd(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hWnd()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Qel_InputBox::AttachEditMessages()
{
    // The control window's own hooks stay from the first Init on.
    for (UINT m : kControlMessages) {
        // Unhooking first keeps a second Init from hooking the control window twice.
        UnhookMessage(this, controlWindow_, m);
        HookMessage(this, controlWindow_, m);
    }
    for (UINT m : kEditMessages)
        HookMessage(this, editWindow_, m);
}

void Qel_InputBox::DetachEditMessages()
{
    for (UINT m : kEditMessages)
        UnhookMessage(this, editWindow_, m);
}

void Qel_InputBox::DestroyEditWindow()
{
    if (!editWindow_)
        return;
    DetachEditMessages();
    // The window is hidden and detached from the control before it is destroyed.
    SetWindowVisible(editWindow_, false);
    ::SetParent(editWindow_, nullptr);
    ::DestroyWindow(editWindow_);
    // Cleared so that later calls to Init, Resize and TranslateAccel see that no edit window
    // exists.
    editWindow_ = nullptr;
}

void Qel_InputBox::UserControl_Resize()
{
    // Before Init, or after a failed one, there is nothing to fit.
    if (!editWindow_)
        return;
    RECT client{};
    ::GetClientRect(controlWindow_, &client);
    ::MoveWindow(editWindow_, 0, 0, client.right, client.bottom, FALSE);
    ::RedrawWindow(editWindow_, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

int Qel_InputBox::MsgResponse(UINT& CurrentMessage)
{
    // The control alone answers the mouse activation; everything else reaches the window's
    // own procedure first.
    return CurrentMessage == WM_MOUSEACTIVATE ? kResponseConsume : kResponseBefore;
}

LRESULT Qel_InputBox::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    switch (iMsg) {
    case WM_SETFOCUS:
        // Focus that lands on the control window is passed on to the edit window.
        if (hWnd != editWindow_) {
            if (editWindow_)
                ::SetFocus(editWindow_);
        } else {
            ActivateIPAO(controlWindow_, hookRecord_);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        // A click on the already-focused edit box goes to the edit window's own procedure.
        if (::GetFocus() != editWindow_) {
            // A click on an unfocused box focuses it without activating anything else.
            ::SetFocus(controlWindow_);
            return MA_NOACTIVATE;
        }
        return CallOriginalWndProc(hWnd, iMsg, wParam, lParam);
    case WM_KEYDOWN: {
        const auto key = static_cast<std::int16_t>(LOWORD(wParam));
        // Enter raises only KeyEnter when pressed, and its release is dropped below.
        if (key == VK_RETURN) {
            if (KeyEnter)
                KeyEnter();
        } else if (KeyDown) {
            KeyDown(key, GetShiftState());
        }
        return 0;
    }
    case WM_KEYUP: {
        const auto key = static_cast<std::int16_t>(LOWORD(wParam));
        if (key != VK_RETURN && KeyUp)
            KeyUp(key, GetShiftState());
        return 0;
    }
    case WM_CHAR:
        if (KeyPress)
            KeyPress(static_cast<std::int16_t>(LOWORD(wParam)));
        return 0;
    default:
        return 0;
    }
}

int Qel_InputBox::TranslateAccel(MSG& lpMsg)
{
    // Without an edit window, every message takes the normal path.
    if (!editWindow_)
        return 1;
    if (lpMsg.message != WM_KEYDOWN && lpMsg.message != WM_KEYUP && lpMsg.message != WM_CHAR)
        return 1;
    // Keys a form takes for itself (Enter, Esc, paging, arrows) belong to the text box here.
    const WPARAM key = LOWORD(lpMsg.wParam);
    // VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows.
    if (key == VK_RETURN || key == VK_ESCAPE || (key >= VK_PRIOR && key <= VK_DOWN)) {
        SendWindowMessage(editWindow_, lpMsg.message, lpMsg.wParam, lpMsg.lParam);
        // Returning 0 stops the loop from translating and dispatching the message a second time.
        return 0;
    }
    return 1;
}
