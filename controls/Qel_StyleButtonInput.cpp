// Qel_StyleButton, input: mouse and keys, the states, the message hooks, the blink, the tooltip
// window and the popup menu.
#include "controls/Qel_StyleButton.h"

#include "common/AnsiText.h"
#include "common/ModuleProbe.h"
#include "controls/Qel_StyleButtonPrivate.h"
#include "controls/StyleButtonDraw.h"
#include "controls/frmFakeToolTip.h"
#include "forms/App.h"
#include "forms/DoEvents.h"
#include "forms/Form.h"

#include <commctrl.h>

using namespace StyleButtonDraw;
using StyleButtonPrivate::Round;
using StyleButtonPrivate::UxTheme;

// ---- Behaviour -------------------------------------------------------------------------------

UINT Qel_StyleButton::ParentActivationMessage() const
{
    const bool mdiChild = parentHwnd_ && (GetWindowLongW(parentHwnd_, GWL_EXSTYLE) & WS_EX_MDICHILD);
    return mdiChild ? WM_NCACTIVATE : WM_ACTIVATE;
}

void Qel_StyleButton::RunTimeSetup()
{
    if (hooked_) return;
    try {
        // `TrackMouseEvent` in User32 is probed first, and `_TrackMouseEvent` in ComCtl32 only
        // when that is missing. `TrackMouseLeave` reads these two flags, so with neither found no
        // `WM_MOUSELEAVE` is ever requested.
        trackUser32_ = IsFunctionExported("TrackMouseEvent", "User32");
        if (!trackUser32_) trackComCtl32_ = IsFunctionExported("_TrackMouseEvent", "ComCtl32");
        // `hooked_` is set before any hook is placed, so a throw from one of the hooks still marks
        // setup as done and later calls do not retry it.
        hooked_ = true;
        HookMessage(this, hWnd(), WM_MOUSELEAVE);
        HookMessage(this, hWnd(), WM_THEMECHANGED);
        // `WM_SYSCOLORCHANGE` is hooked only when visual styles are on; both theme messages just
        // repaint.
        if (IsThemed()) HookMessage(this, hWnd(), WM_SYSCOLORCHANGE);
    } catch (...) {
        return;  // the button works without the leave, theme and colour messages
    }
    try {
        // The parent hook has its own try, so a failure here leaves the button's own hooks in
        // place. Its message follows `ParentActivationMessage`, `WM_NCACTIVATE` for an MDI child
        // and `WM_ACTIVATE` otherwise.
        if (parentHwnd_) HookMessage(this, parentHwnd_, ParentActivationMessage());
    } catch (...) {
    }
}

int Qel_StyleButton::MsgResponse(UINT& /*CurrentMessage*/)
{
    // Every hooked message gets the same answer; `WindowProc` below does all the handling.
    return kResponseAfter;
}

LRESULT Qel_StyleButton::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    // Hooked messages come from two windows, the button and its parent, and the handle decides
    // which branch handles them.
    if (hWnd == this->hWnd()) {
        switch (iMsg) {
        case WM_MOUSELEAVE:
            mouseOver_ = false;
            if (hasPopup_ && menuOpen_) {
                // The leave came from the open menu: no MouseLeave, no change.
                menuOpen_ = false;
                // `menuGuard_` makes the next `MouseDown` press the button with any mouse button
                // and skip `ShowPopupMenu`, so a click that closes the menu does not reopen it.
                menuGuard_ = true;
                return 0;
            }
            if (hasPopup_) menuGuard_ = false;
            // While space is held the pressed look stays and no `MouseLeave` is raised; `KeyUp`
            // settles the state instead.
            if (!spaceDown_) {
                if (buttonState_ != StateIdle) SetState(StateIdle);
                if (MouseLeave) MouseLeave();
            }
            return 0;
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE:
            Redraw();
            return 0;
        default:
            return 0;
        }
    }
    if (hWnd == parentHwnd_ && (iMsg == WM_ACTIVATE || iMsg == WM_NCACTIVATE)) {
        // A nonzero low word means the parent became active. On deactivation the press, space and
        // focus flags all clear, so the button cannot stay pressed after the user switches away.
        if (LOWORD(wParam) != 0) {
            parentActive_ = true;
        } else {
            mouseDown_ = false;
            spaceDown_ = false;
            hasFocus_ = false;
            parentActive_ = false;
        }
        // Either way the look drops to idle and is repainted.
        buttonState_ = StateIdle;
        Redraw();
    }
    return 0;
}

void Qel_StyleButton::SetState(std::int32_t state)
{
    // `Redraw` may overwrite this with `StatePressed` when a toggle or option is set.
    buttonState_ = state;
    Redraw();
}

bool Qel_StyleButton::CursorOverButton() const
{
    POINT at{};
    GetCursorPos(&at);
    // The cursor is tested with `WindowFromPoint`, so a window lying over the button counts as
    // outside it.
    return WindowFromPoint(at) == hWnd();
}

void Qel_StyleButton::SetHandCursor() const
{
    if (handPointer_) SetCursor(handCursor_);
}

void Qel_StyleButton::UserControl_Resize()
{
    if (resizing_) return;  // the minimum size below comes back here through WM_SIZE
    resizing_ = true;
    // Both sides are held at 220 or more in `Height` and `Width` units. The set calls come back
    // through `WM_SIZE` and return at the guard above.
    if (Height() < 220) forms::Control::SetHeight(220);
    if (Width() < 220) forms::Control::SetWidth(220);
    resizing_ = false;
    // The region and repaint run after the guard flag is cleared, once per outer resize.
    SetButtonRegion();
    Redraw();
}

void Qel_StyleButton::UserControl_Show()
{
    // While the button shows, only its own tooltip window shows a tip.
    SetToolTipText(L"");
}

void Qel_StyleButton::UserControl_Hide()
{
    // Once hidden, the control's own tooltip text is restored from `toolTip_`.
    SetToolTipText(toolTip_);
}

void Qel_StyleButton::UserControl_AmbientChanged(const std::wstring& PropertyName)
{
    // `isDefault_` is refreshed on every ambient change, but only the two listed properties
    // repaint.
    isDefault_ = AmbientDisplayAsDefault();
    if (PropertyName == L"DisplayAsDefault" || PropertyName == L"BackColor") Redraw();
}

void Qel_StyleButton::UserControl_MouseMove(int& /*Button*/, int& /*Shift*/, float& /*X*/, float& /*Y*/)
{
    SetHandCursor();
    // The cursor position is read instead of X and Y. During a space press the capture delivers
    // moves from outside the button.
    mouseOver_ = CursorOverButton();
    if (mouseOver_) {
        // `TME_LEAVE` yields one leave message per request, so tracking is re-armed on each move.
        // `MouseEnter` is raised on every move over the button, not only the first.
        TrackMouseLeave(hWnd());
        if (MouseEnter) MouseEnter();
    }
    if (spaceDown_) return;
    if (!mouseOver_) {
        if (buttonState_ != StateIdle) SetState(StateIdle);
    } else if (mouseDown_) {
        if (buttonState_ != StatePressed) SetState(StatePressed);
    } else if (buttonState_ != StateHot) {
        SetState(StateHot);
        CreateToolTip();
    }
}

void Qel_StyleButton::UserControl_MouseDown(int& Button, int& Shift, float& X, float& Y)
{
    // The press is stored because `UserControl_DblClick` receives no arguments and replays it.
    lastButton_ = Button;
    lastShift_ = Shift;
    lastX_ = X;
    lastY_ = Y;
    SetHandCursor();
    // Only button 1 goes further, unless `menuGuard_` is set, in which case any button does.
    if (Button != 1 && !menuGuard_) return;
    hasFocus_ = true;
    mouseDown_ = true;
    // With space held the pressed look is already shown.
    if (!spaceDown_ && buttonState_ != StatePressed) SetState(StatePressed);
    // Popup buttons raise no `MouseDown` event; they open the menu unless the guard is set.
    if (!hasPopup_) {
        if (MouseDown) MouseDown(Button, Shift, X, Y);
    } else if (!menuGuard_) {
        ShowPopupMenu();
    }
}

void Qel_StyleButton::UserControl_MouseUp(int& Button, int& Shift, float& X, float& Y)
{
    SetHandCursor();
    // For popup buttons a release only resets the look; no `Click` or `MouseUp` event is raised.
    if (hasPopup_) {
        mouseDown_ = false;
        menuGuard_ = false;
        buttonState_ = StateIdle;
        Redraw();
        return;
    }
    if (Button == 1) {
        mouseDown_ = false;
        // The first pixel column and row are inside the button like any other.
        const bool inside = X >= 0 && X < ScaleWidth() && Y >= 0 && Y < ScaleHeight();
        if (inside) {
            // `mode_` 1 flips `value_`. `mode_` 2 first clears the other options in the same
            // container and then sets itself.
            if (mode_ == 1) {
                value_ = !value_;
                Redraw();
            } else if (mode_ == 2) {
                ReleaseOtherOptions();
                SetValue(true);
            }
            // `Click` needs a button-1 release inside the client area. `MouseUp` is raised for
            // every release of a non-popup button, inside or outside.
            buttonState_ = StateIdle;
            Redraw();
            if (Click) Click();
        }
    }
    if (MouseUp) MouseUp(Button, Shift, X, Y);
}

void Qel_StyleButton::UserControl_DblClick()
{
    SetHandCursor();
    if (lastButton_ != 1) return;
    // Capture keeps the following mouse-up reaching the button even if it is released outside.
    SetCapture(hWnd());
    buttonState_ = StatePressed;
    Redraw();
    int button = lastButton_, shift = lastShift_;
    float x = lastX_, y = lastY_;
    // The stored press is replayed as a `MouseDown`, so the second press of a double click looks
    // and acts like the first.
    UserControl_MouseDown(button, shift, x, y);
    if (!hasPopup_) {
        if (DblClick) DblClick();
    } else if (!menuGuard_) {
        ShowPopupMenu();
    }
}

void Qel_StyleButton::UserControl_KeyDown(int& KeyCode, int& Shift)
{
    // Enter raises `Click` at once, without a pressed look.
    if (KeyCode == VK_RETURN) {
        if (Click) Click();
    } else if (KeyCode == VK_SPACE) {
        if (Shift == 4) return;  // Alt+Space is the system menu's
        // Space while the mouse is down only matches the look to the cursor position; it does not
        // toggle and it does not set `spaceDown_`.
        if (mouseDown_) {
            const std::int32_t state = mouseOver_ ? StatePressed : StateIdle;
            if (state != buttonState_) SetState(state);
        } else {
            // The toggle or option changes on key down, while `Click` waits for `KeyUp`.
            spaceDown_ = true;
            if (mode_ == 1) {
                SetValue(!value_);
            } else if (mode_ == 2) {
                ReleaseOtherOptions();
                SetValue(true);
            }
            if (buttonState_ != StatePressed) SetState(StatePressed);
        }
        // Capture keeps mouse messages coming to the button while space is held; `KeyUp` releases
        // it.
        if (GetCapture() != hWnd()) {
            ReleaseCapture();
            SetCapture(hWnd());
        }
    } else if (KeyCode >= VK_LEFT && KeyCode <= VK_DOWN) {
        // arrows change nothing
    } else if (spaceDown_) {
        spaceDown_ = false;  // another key cancels a space press without a Click
        SetState(StateIdle);
    }
    if (KeyDown) KeyDown(KeyCode, Shift);
}

void Qel_StyleButton::UserControl_KeyPress(int& KeyAscii)
{
    if (KeyPress) KeyPress(KeyAscii);
}

void Qel_StyleButton::UserControl_KeyUp(int& KeyCode, int& Shift)
{
    // Only space is handled here, and other keys do not even raise `KeyUp`.
    if (KeyCode != VK_SPACE) return;
    ReleaseCapture();
    // Outside the button the state is idle, over it with the mouse down it is pressed, and
    // otherwise hot.
    std::int32_t state = StateHot;
    if (!mouseOver_)
        state = StateIdle;
    else if (mouseDown_)
        state = StatePressed;
    if (state != buttonState_) SetState(state);
    // State can only be pressed when `mouseDown_` is set, so `Click` fires for any space press
    // that no mouse press or other key interrupted. For example, space released with the cursor
    // elsewhere gives idle and still clicks.
    if (!mouseDown_ && spaceDown_ && state != StatePressed && Click) Click();
    if (KeyUp) KeyUp(KeyCode, Shift);
    // The flags clear after the events, so a `KeyUp` handler still sees them.
    spaceDown_ = false;
    mouseDown_ = false;
}

void Qel_StyleButton::UserControl_AccessKeyPress(int& KeyAscii)
{
    // A disabled button ignores its access key.
    if (!enabled_) return;
    if (spaceDown_) {
        spaceDown_ = false;
        mouseDown_ = false;
    }
    // Codes 13 and 27 are Enter and Escape: toggles and options ignore them, while plain buttons
    // click.
    const bool enterOrEscape = KeyAscii == 13 || KeyAscii == 27;
    if (mode_ == 1 && !enterOrEscape) {
        value_ = !value_;
        // A toggle switched off shows idle; switched on, `Redraw` shows it pressed.
        if (!value_) buttonState_ = StateIdle;
        Redraw();
        // `DoEvents` lets the repaint appear before the `Click` handler runs.
        forms::DoEvents();
        if (Click) Click();
    } else if (mode_ == 2 && !enterOrEscape) {
        ReleaseOtherOptions();
        SetValue(true);
        Redraw();
        forms::DoEvents();
        if (Click) Click();
    } else if (mode_ != 1 && mode_ != 2) {
        forms::DoEvents();
        if (Click) Click();
    }
}

void Qel_StyleButton::UserControl_GotFocus()
{
    hasFocus_ = true;
}

void Qel_StyleButton::UserControl_LostFocus()
{
    hasFocus_ = false;
    mouseDown_ = false;
    spaceDown_ = false;
    // After focus is lost, the hot look survives only with an active parent and the cursor over
    // the button.
    buttonState_ = parentActive_ && mouseOver_ ? StateHot : StateIdle;
    Redraw();
}

void Qel_StyleButton::ReleaseOtherOptions()
{
    forms::Form* form = Parent();
    if (!form) return;
    // Options form groups by parent window. Only `mode_` 2 buttons sharing this button's parent
    // are cleared, never this button itself.
    HWND container = GetParent(hWnd());
    // A copy: setting a Value repaints, which must not disturb the walk.
    const std::vector<forms::Control*> controls = form->Controls();
    for (forms::Control* control : controls) {
        auto* other = dynamic_cast<Qel_StyleButton*>(control);
        if (!other || !other->hWnd() || other->hWnd() == hWnd()) continue;
        if (GetParent(other->hWnd()) != container || other->mode_ != 2) continue;
        other->SetValue(false);
    }
}

void Qel_StyleButton::ShowPopupMenu()
{
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    menuOpen_ = true;
    // The offsets are measured from the button's top-left corner: case 0 opens below it, case 3 at
    // its right edge, and case 7 at its bottom-right corner.
    int x = 0, y = 0;
    std::int32_t flags = popupFlags_;
    // Cases 1, 4 and 6 replace `popupFlags_`, cases 2 and 5 add `TPM_RIGHTALIGN` to it, and cases
    // 0, 3 and 7 use it as stored, so flags written by one opening carry into the next.
    switch (popupAlign_) {
    case 0: y = height_; break;
    case 1: popupFlags_ = flags = TPM_BOTTOMALIGN; break;
    case 2: popupFlags_ = flags = popupFlags_ | TPM_RIGHTALIGN; break;
    case 3: x = width_; break;
    case 4: popupFlags_ = flags = TPM_BOTTOMALIGN | TPM_RIGHTALIGN; break;
    case 5: y = height_; popupFlags_ = flags = popupFlags_ | TPM_RIGHTALIGN; break;
    case 6: x = width_; popupFlags_ = flags = TPM_BOTTOMALIGN; break;
    case 7: x = width_; y = height_; break;
    // An unknown alignment opens no menu and clears `menuOpen_`.
    default:
        menuOpen_ = false;
        return;
    }
    if (popupMenu_)
        PopupMenu(*popupMenu_, static_cast<UINT>(flags), static_cast<float>(x), static_cast<float>(y),
                  defaultMenu_);
    // If the cursor is over the button after `PopupMenu` returns, `menuGuard_` is set, so the next
    // `MouseDown` presses without reopening and `MouseUp` clears the guard.
    if (CursorOverButton()) {
        menuGuard_ = true;
        return;
    }
    // Otherwise every press flag resets and the look returns to idle.
    mouseDown_ = false;
    mouseOver_ = false;
    spaceDown_ = false;
    buttonState_ = StateIdle;
    menuGuard_ = false;
    menuOpen_ = false;
    Redraw();
}

void Qel_StyleButton::CreateToolTip()
{
    // No tip is shown while disabled, pressed or guarded after a menu.
    if (!enabled_ || menuGuard_ || buttonState_ == StatePressed) return;
    // Each call builds a fresh tooltip window and destroys the previous one.
    if (toolTipWnd_) DestroyWindow(toolTipWnd_);
    // The function-local static runs `InitCommonControlsEx` once per process.
    static const bool classesReady = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)classesReady;
    // A `toolTipType_` of 1 gives the balloon shape.
    const DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX | (toolTipType_ == 1 ? TTS_BALLOON : 0);
    const DWORD exStyle = rightToLeft_ ? WS_EX_LAYOUTRTL : 0;
    toolTipWnd_ = CreateWindowExA(exStyle, "tooltips_class32", nullptr, style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWnd(), nullptr,
                                  forms::App::hInstance(), nullptr);
    if (!toolTipWnd_) return;
    // The drop shadow is added to the class style, which applies to every window of the tooltip
    // class.
    SetClassLongPtrA(toolTipWnd_, GCL_STYLE, GetClassLongPtrA(toolTipWnd_, GCL_STYLE) | CS_DROPSHADOW);
    RECT client{};
    GetClientRect(hWnd(), &client);
    if (isNT_) {
        // The first version of the record: every comctl32 accepts it.
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        // With `TTF_IDISHWND`, `uId` is the button handle and the tool covers the whole window.
        // The ANSI branch leaves it out and uses the client rectangle.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hWnd();
        tool.uId = reinterpret_cast<UINT_PTR>(hWnd());
        tool.rect = client;
        tool.hinst = forms::App::hInstance();
        tool.lpszText = const_cast<wchar_t*>(toolTip_.c_str());
        SendMessageW(toolTipWnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // A title is sent only when there is a title text or an icon.
        if (!tooltipTitle_.empty() || toolTipIcon_ != 0)
            SendMessageW(toolTipWnd_, TTM_SETTITLEW, static_cast<WPARAM>(toolTipIcon_),
                         reinterpret_cast<LPARAM>(tooltipTitle_.c_str()));
    } else {
        // The ANSI copies are locals that stay alive through the sends that read them.
        std::string text = WideToAnsi(toolTip_);
        std::string title = WideToAnsi(tooltipTitle_);
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = hWnd();
        tool.uId = reinterpret_cast<UINT_PTR>(hWnd());
        tool.rect = client;
        tool.hinst = forms::App::hInstance();
        tool.lpszText = text.data();
        SendMessageA(toolTipWnd_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        if (!tooltipTitle_.empty() || toolTipIcon_ != 0)
            SendMessageA(toolTipWnd_, TTM_SETTITLEA, static_cast<WPARAM>(toolTipIcon_),
                         reinterpret_cast<LPARAM>(title.c_str()));
    }
    // Tips wrap at 240 pixels.
    SendMessageW(toolTipWnd_, TTM_SETMAXTIPWIDTH, 0, 240);
    // A back colour of 0 keeps the tooltip's default colour.
    if (tooltipBackColor_ != 0)
        SendMessageW(toolTipWnd_, TTM_SETTIPBKCOLOR, TranslateColor(tooltipBackColor_), 0);
}

void Qel_StyleButton::TrackMouseLeave(HWND hWnd)
{
    // The hover time is 0 because only `TME_LEAVE` is requested.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hWnd, 0};
    if (trackUser32_)
        TrackMouseEvent(&tme);
    else if (trackComCtl32_)
        _TrackMouseEvent(&tme);
}

bool Qel_StyleButton::IsUxThemeAvailable()
{
    // The DLL probe result is cached in the optional after the first call.
    if (!uxThemeAvailable_) uxThemeAvailable_ = IsDllAvailable("uxtheme.dll");
    return *uxThemeAvailable_;
}

bool Qel_StyleButton::IsThemed()
{
    if (!themed_ && IsUxThemeAvailable()) {
        const UxTheme& ux = UxTheme::Bound();
        // Once `themed_` holds a value, later calls return it without asking again; a missing
        // `IsAppThemed` gives false.
        themed_ = ux.IsAppThemed && ux.IsAppThemed() != 0;
    }
    return themed_.value_or(false);
}

void Qel_StyleButton::mTimer_ThatTime()
{
    // The count stops short of its 16-bit limit; the button goes on blinking regardless.
    if (blinkTicks_ < 32767) ++blinkTicks_;
    if (!blinkTipDone_) {
        frmFakeToolTip& balloon = frmFakeToolTip::DefaultInstance();
        // The balloon appears from tick 7, centred under the button 10 pixels above its bottom
        // edge, and only while its owner window is active.
        if (!balloon.Visible() && blinkTicks_ >= 7 && balloon.OwnerWindowActive()) {
            RECT r{};
            GetWindowRect(hWnd(), &r);
            const int x = r.left + Round((r.right - r.left) / 2.0);
            balloon.ShowTip(x, r.bottom - 10);
        }
        // At tick 41 it hides for good: `blinkTipDone_` stops further tips and the count restarts
        // at 0.
        if (balloon.Visible() && blinkTicks_ >= 41) {
            balloon.Hide();
            blinkTipDone_ = true;
            blinkTicks_ = 0;
        }
    }
    // Each tick repaints, and each `RenderPicture` call flips `blinkPhase_`, which produces the
    // blink.
    Redraw();
}
