/*
 * Control is a child window hosting user-control code. Create makes the window, registers it with
 * its form, keeps the class DC and runs the UserControl_ property and resize hooks. WindowProc
 * turns size, paint, show, mouse, key and focus messages into UserControl_ events. The extender
 * members convert between twips and pixels relative to the container. With AutoRedraw on, hDC
 * returns a memory bitmap that Paint copies to the screen; otherwise Paint fills the back colour
 * and calls UserControl_Paint. Colour and font changes go to both DCs, so either surface draws
 * alike.
 */
#include "forms/Control.h"

#include "forms/Form.h"
#include "forms/MenuItem.h"

#include <ole2.h>
#include <olectl.h>
#include <windowsx.h>

#include <map>

namespace forms {

namespace {

// Own DC: the surface's font, colours and mode stay set between paints.
const WindowClass kControlClass{L"VelmoraControl", CS_DBLCLKS | CS_OWNDC, IDC_ARROW, nullptr};

// OleTranslateColor turns system-colour codes into RGB; when translation fails the value is used
// unchanged.
COLORREF Translated(COLORREF color)
{
    COLORREF rgb = 0;
    return OleTranslateColor(color, nullptr, &rgb) == S_OK ? rgb : color;
}

// 1 left, 2 right, 4 otherwise, so middle-button messages map to 4, matching the bits of
// ButtonsHeld.
int MouseButtonOf(UINT msg)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return 2;
    default:
        return 4;
    }
}

int ButtonsHeld(WPARAM wParam)
{
    // Left and middle held give 1 | 4 = 5.
    return ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) |
           ((wParam & MK_MBUTTON) ? 4 : 0);
}

// Recursive: leaves of every level share one map, so ids.size() + 1 numbers them 1, 2, 3... across
// the whole tree, and 0 stays free for TrackPopupMenuEx's "nothing chosen".
HMENU BuildMenu(const MenuItem& menu, std::map<UINT, MenuItem*>& ids)
{
    HMENU popup = CreatePopupMenu();
    for (const auto& item : menu.Items()) {
        UINT flags = MF_STRING | (item->Enabled ? 0 : MF_GRAYED) | (item->Checked ? MF_CHECKED : 0);
        if (item->Caption == L"-") {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        } else if (!item->Items().empty()) {
            // The submenu handle is attached to popup, so DestroyMenu on the top menu also
            // destroys it.
            AppendMenuW(popup, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(*item, ids)),
                        item->Caption.c_str());
        } else {
            const UINT id = static_cast<UINT>(ids.size() + 1);
            ids[id] = item.get();
            AppendMenuW(popup, flags, id, item->Caption.c_str());
        }
    }
    return popup;
}

}  // namespace

Control::~Control()
{
    // Leaves the form's list first, then frees the memory surface and its bitmap.
    if (form_) form_->RemoveControl(this);
    ReleaseSurface();
}

bool Control::Create(Window& container, const std::wstring& name, int left, int top, int width,
                     int height, const PropertyBag* bag, int index)
{
    // Calling Create again on a live window changes nothing and reports success.
    if (hWnd()) return true;
    container_ = &container;
    name_ = name;
    index_ = index;
    // The form is the container itself or, for a control nested in another control, that control's
    // form; it stays null otherwise.
    form_ = dynamic_cast<Form*>(&container);
    if (!form_)
        if (auto* outer = dynamic_cast<Control*>(&container)) form_ = outer->form_;
    WindowPlace place;
    // A control disabled before creation is created disabled.
    place.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (enabled_ ? 0 : WS_DISABLED);
    place.x = left;
    place.y = top;
    place.width = width;
    place.height = height;
    place.parent = container.hWnd();
    if (!CreateWindowOf(kControlClass, name, place)) return false;
    if (form_) form_->AddControl(this);
    // The class has CS_OWNDC, so this DC stays valid for the window's life and is never released.
    ownDC_ = GetDC(hWnd());
    fontHandle_ = font_.CreateHandle();
    ApplySurfaceState(ownDC_);
    ResizeSurface();
    Cls();
    {
        Dispatch dispatch(*this);
        if (bag)
            UserControl_ReadProperties(*bag);
        else
            UserControl_InitProperties();
        // Set before the first UserControl_Resize so later WM_SIZE messages resize the surface and
        // fire the event.
        loaded_ = true;
        UserControl_Resize();
    }
    // A tip text set before the window existed is passed on now.
    if (!toolTipText_.empty() && form_) form_->SetControlTip(this, toolTipText_);
    if (visible_) ShowWindow(hWnd(), SW_SHOWNA);  // Show arrives through WM_SHOWWINDOW
    return true;
}

void Control::WriteProperties(PropertyBag& bag)
{
    Dispatch dispatch(*this);
    UserControl_WriteProperties(bag);
}

void Control::WindowDestroyed()
{
    if (form_) form_->RemoveControl(this);
    // Cleared without releasing, as the DC belongs to the window's class and goes with it.
    ownDC_ = nullptr;
    tracking_ = false;
    // Stops WM_SIZE from calling the resize hooks on a dead window.
    loaded_ = false;
}

// --- Extender ------------------------------------------------------------------------------

RECT Control::PlaceInContainer() const
{
    RECT rc{};
    if (!hWnd()) return rc;
    GetWindowRect(hWnd(), &rc);
    // The window's screen rectangle, mapped as two points into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(hWnd()), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void Control::SetPlaceInContainer(int left, int top, int width, int height)
{
    // Negative sizes are clamped to 0; without a window nothing happens.
    if (hWnd())
        SetWindowPos(hWnd(), nullptr, left, top, width < 0 ? 0 : width, height < 0 ? 0 : height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

int Control::Left() const { return Form::PixelsToTwipsX(PlaceInContainer().left); }
int Control::Top() const { return Form::PixelsToTwipsY(PlaceInContainer().top); }
int Control::Width() const
{
    RECT rc = PlaceInContainer();
    return Form::PixelsToTwipsX(rc.right - rc.left);
}
int Control::Height() const
{
    RECT rc = PlaceInContainer();
    return Form::PixelsToTwipsY(rc.bottom - rc.top);
}
void Control::SetLeft(int twips) { Move(twips); }
void Control::SetTop(int twips) { Move(Left(), twips); }
void Control::SetWidth(int twips) { Move(Left(), Top(), twips); }
void Control::SetHeight(int twips) { Move(Left(), Top(), Width(), twips); }

// A negative argument keeps the current pixel value: Move(1500, -1) at 15 twips per pixel moves x
// to 100 and leaves y as it was.
void Control::Move(int left, int top, int width, int height)
{
    RECT rc = PlaceInContainer();
    int x = left >= 0 ? Form::TwipsToPixelsX(left) : rc.left;
    int y = top >= 0 ? Form::TwipsToPixelsY(top) : rc.top;
    int w = width >= 0 ? Form::TwipsToPixelsX(width) : rc.right - rc.left;
    int h = height >= 0 ? Form::TwipsToPixelsY(height) : rc.bottom - rc.top;
    SetPlaceInContainer(x, y, w, h);
}

bool Control::Visible() const
{
    // Before creation the stored flag answers; afterwards the window's own WS_VISIBLE bit, even
    // while a parent is hidden.
    return hWnd() ? (GetWindowLongW(hWnd(), GWL_STYLE) & WS_VISIBLE) != 0 : visible_;
}

void Control::SetVisible(bool visible)
{
    visible_ = visible;
    // SW_SHOWNA shows the control without activating it.
    if (hWnd()) ShowWindow(hWnd(), visible ? SW_SHOWNA : SW_HIDE);
}

bool Control::Enabled() const
{
    return hWnd() ? IsWindowEnabled(hWnd()) != FALSE : enabled_;
}

void Control::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (hWnd()) EnableWindow(hWnd(), enabled ? TRUE : FALSE);
}

void Control::SetToolTipText(const std::wstring& text)
{
    toolTipText_ = text;
    if (form_ && hWnd()) form_->SetControlTip(this, text);
}

int Control::TabIndex() const
{
    // The tab index is the position in the form's control list; no form or no match gives 0, the
    // same as the first control.
    if (!form_) return 0;
    const auto& list = form_->Controls();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return static_cast<int>(i);
    return 0;
}

void Control::SetTabIndex(int index)
{
    if (form_) form_->MoveInTabOrder(this, index);
}

void Control::SetFocus()
{
    if (hWnd()) ::SetFocus(hWnd());
}

bool Control::CanTakeFocus() const
{
    // Focus by tabbing needs the window, both flags, and the window visible and enabled.
    return hWnd() && canGetFocus_ && tabStop_ && IsWindowVisible(hWnd()) && IsWindowEnabled(hWnd());
}

bool Control::AmbientDisplayAsDefault() const
{
    return form_ && form_->DefaultButton() == this;
}

StdFont Control::AmbientFont() const
{
    return StdFont{};
}

std::wstring Control::AmbientDisplayName() const
{
    // Name "cmd" with index 2 gives "cmd(2)"; a negative index means the control stands alone.
    return index_ >= 0 ? name_ + L"(" + std::to_wstring(index_) + L")" : name_;
}

// --- Surface -----------------------------------------------------------------------------

HDC Control::hDC() const
{
    // The memory DC is used only while AutoRedraw is on and it exists; before Create the own DC is
    // null too.
    return autoRedraw_ && memDC_ ? memDC_.get() : ownDC_;
}

int Control::ScaleWidth() const
{
    RECT rc{};
    if (hWnd()) GetClientRect(hWnd(), &rc);
    // Client width in pixels; 0 without a window.
    return rc.right;
}

int Control::ScaleHeight() const
{
    RECT rc{};
    if (hWnd()) GetClientRect(hWnd(), &rc);
    return rc.bottom;
}

void Control::ApplySurfaceState(HDC dc) const
{
    if (!dc) return;
    SetTextColor(dc, Translated(foreColor_));
    SetBkColor(dc, Translated(backColor_));
    SetBkMode(dc, TRANSPARENT);
    if (fontHandle_) SelectObject(dc, fontHandle_.get());
}

void Control::SetBackColor(COLORREF color)
{
    backColor_ = color;
    ApplySurfaceState(ownDC_);
    ApplySurfaceState(memDC_.get());
}

void Control::SetForeColor(COLORREF color)
{
    foreColor_ = color;
    ApplySurfaceState(ownDC_);
    ApplySurfaceState(memDC_.get());
}

void Control::SetFont(const StdFont& font)
{
    font_ = font;
    UniqueFont next = font_.CreateHandle();
    if (!next) return;
    // Selected into both surfaces before the old font goes, so it is selected nowhere.
    if (ownDC_) SelectObject(ownDC_, next.get());
    if (memDC_) SelectObject(memDC_.get(), next.get());
    fontHandle_ = std::move(next);
}

void Control::SetAutoRedraw(bool autoRedraw)
{
    // Turning AutoRedraw off discards the bitmap and everything drawn on it.
    autoRedraw_ = autoRedraw;
    if (autoRedraw_)
        ResizeSurface();
    else
        ReleaseSurface();
}

void Control::ResizeSurface()
{
    if (!autoRedraw_ || !ownDC_) return;
    // At least 1 x 1, since a zero-sized bitmap cannot be created.
    const int w = std::max(ScaleWidth(), 1);
    const int h = std::max(ScaleHeight(), 1);
    // An unchanged size keeps the bitmap and its contents.
    if (memDC_ && memSize_.cx == w && memSize_.cy == h) return;
    UniqueBitmap bitmap(CreateCompatibleBitmap(ownDC_, w, h));
    if (!bitmap) return;
    if (!memDC_) {
        memDC_.reset(CreateCompatibleDC(ownDC_));
        if (!memDC_) return;
        // The DC's original bitmap and font are kept so ReleaseSurface can select them back before
        // the DC is deleted.
        memOldBitmap_ = SelectObject(memDC_.get(), bitmap.get());
        memOldFont_ = GetCurrentObject(memDC_.get(), OBJ_FONT);
        memBitmap_ = std::move(bitmap);
        memSize_ = {w, h};
        ApplySurfaceState(memDC_.get());
        // hDC now returns the memory DC, so Cls fills the new bitmap with the back colour.
        Cls();
        return;
    }
    // What was drawn stays where it was; the new parts get the back colour.
    UniqueDC old(CreateCompatibleDC(ownDC_));
    // The new bitmap goes into memDC_, and the old one, returned here, into the temporary DC as
    // the copy source.
    HGDIOBJ keep = SelectObject(memDC_.get(), bitmap.get());
    HGDIOBJ oldSel = old ? SelectObject(old.get(), keep) : nullptr;
    const RECT all{0, 0, w, h};
    UniqueBrush brush(CreateSolidBrush(Translated(backColor_)));
    FillRect(memDC_.get(), &all, brush.get());
    if (old) {
        // Growing from 100 x 50 to 120 x 60 copies the old 100 x 50 pixels and leaves 20- and
        // 10-pixel strips of back colour.
        BitBlt(memDC_.get(), 0, 0, std::min<int>(w, memSize_.cx), std::min<int>(h, memSize_.cy), old.get(), 0,
               0, SRCCOPY);
        SelectObject(old.get(), oldSel);
    }
    // The old bitmap is selected in neither DC at this point, so replacing the handle frees it.
    memBitmap_ = std::move(bitmap);
    memSize_ = {w, h};
}

void Control::ReleaseSurface()
{
    if (memDC_) {
        // Original objects go back in first, so the bitmap and font are no longer selected when
        // the DC is deleted.
        SelectObject(memDC_.get(), memOldBitmap_);
        SelectObject(memDC_.get(), memOldFont_);
    }
    memDC_.reset();
    memBitmap_.reset();
    memSize_ = {};
}

void Control::Cls()
{
    HDC dc = hDC();
    if (!dc) return;
    // Covers the larger of the client area and the bitmap, so a bitmap larger than the client is
    // cleared entirely.
    const RECT all{0, 0, std::max<int>(ScaleWidth(), memSize_.cx), std::max<int>(ScaleHeight(), memSize_.cy)};
    UniqueBrush brush(CreateSolidBrush(Translated(backColor_)));
    FillRect(dc, &all, brush.get());
}

void Control::Refresh()
{
    if (!hWnd()) return;
    // No erase is requested, and UpdateWindow paints now instead of waiting for the queue.
    InvalidateRect(hWnd(), nullptr, FALSE);
    UpdateWindow(hWnd());
}

void Control::SetAccessKeys(const std::wstring& keys)
{
    accessKeys_.clear();
    // Keys are stored in lower case for case-insensitive matching.
    for (wchar_t c : keys) accessKeys_ += static_cast<wchar_t>(towlower(c));
}

void Control::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hWnd(), &ps);
    // Only the invalid rectangle is copied from the bitmap.
    if (autoRedraw_ && memDC_) {
        const RECT& r = ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memDC_.get(), r.left, r.top,
               SRCCOPY);
    } else {
        UniqueBrush brush(CreateSolidBrush(Translated(backColor_)));
        FillRect(dc, &ps.rcPaint, brush.get());
        UserControl_Paint();
    }
    EndPaint(hWnd(), &ps);
}

// --- Input -------------------------------------------------------------------------------

int Control::ShiftState()
{
    // GetKeyState is negative while a key is down; Ctrl with Alt gives 2 | 4 = 6.
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

bool Control::SetPointer()
{
    // 0 leaves the cursor to default handling and 99 uses the custom icon; any other value is
    // loaded as a system cursor ID.
    if (mousePointer_ == 0) return false;
    HCURSOR cursor = mousePointer_ == 99 ? mouseIcon_
                                         : LoadCursorW(nullptr, MAKEINTRESOURCEW(mousePointer_));
    if (!cursor) return false;
    SetCursor(cursor);
    return true;
}

void Control::MouseButton(UINT msg, WPARAM wParam, LPARAM lParam)
{
    int button = MouseButtonOf(msg);
    int shift = ShiftState();
    float x = static_cast<float>(GET_X_LPARAM(lParam));
    float y = static_cast<float>(GET_Y_LPARAM(lParam));
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (canGetFocus_ && GetFocus() != hWnd()) ::SetFocus(hWnd());
        // Capture keeps the button-up coming here even when the mouse is released outside.
        if (GetCapture() != hWnd()) SetCapture(hWnd());
        if (button == 1) leftDownInside_ = true;
        if (msg == WM_LBUTTONDBLCLK)
            UserControl_DblClick();
        else
            UserControl_MouseDown(button, shift, x, y);
        return;
    default: {
        // A click needs a left press and release both inside the client area: pressing inside and
        // releasing at x -3 fires MouseUp but no Click.
        const bool inside = x >= 0 && y >= 0 && x < ScaleWidth() && y < ScaleHeight();
        const bool click = button == 1 && leftDownInside_ && inside;
        if (button == 1) leftDownInside_ = false;
        UserControl_MouseUp(button, shift, x, y);
        if (click && hWnd()) UserControl_Click();
        // The button-up's wParam lists the buttons still held, so capture ends only when the last
        // one is released.
        if (ButtonsHeld(wParam) == 0 && hWnd() && GetCapture() == hWnd()) ReleaseCapture();
        return;
    }
    }
}

void Control::KeyMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/)
{
    int key = static_cast<int>(wParam);
    int shift = ShiftState();
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // When the form handles the key down, the WM_CHAR it produces is dropped as well, so the
        // key does not reach KeyPress.
        if (msg == WM_KEYDOWN && form_ && form_->HandleDialogKey(hWnd(), WM_KEYDOWN, wParam)) {
            swallowChar_ = true;
            return;
        }
        swallowChar_ = false;
        UserControl_KeyDown(key, shift);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        UserControl_KeyUp(key, shift);
        return;
    case WM_CHAR:
        if (swallowChar_) {
            swallowChar_ = false;
            return;
        }
        UserControl_KeyPress(key);
        return;
    default:
        return;
    }
}

void Control::FireAccessKey(int keyAscii)
{
    int key = keyAscii;
    UserControl_AccessKeyPress(key);
}

void Control::NotifyAmbientChanged(const std::wstring& propertyName)
{
    UserControl_AmbientChanged(propertyName);
}

void Control::PopupMenu(MenuItem& menu, UINT flags, float x, float y, MenuItem* defaultItem)
{
    if (!hWnd() || menu.Items().empty()) return;
    std::map<UINT, MenuItem*> ids;
    HMENU popup = BuildMenu(menu, ids);
    for (const auto& [id, item] : ids)
        if (item == defaultItem) SetMenuDefaultItem(popup, id, FALSE);
    POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
    // A negative coordinate opens the menu at the mouse pointer; otherwise x and y are client
    // pixels.
    if (x < 0 || y < 0)
        GetCursorPos(&at);
    else
        ClientToScreen(hWnd(), &at);
    // The menu's window closes properly only while its owner is the foreground window.
    SetForegroundWindow(GetAncestor(hWnd(), GA_ROOT));
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(popup, flags | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, hWnd(), nullptr));
    // The menu is destroyed before the item's Click runs, so the handler may open another menu.
    DestroyMenu(popup);
    auto it = ids.find(chosen);
    if (it != ids.end() && it->second->Click) it->second->Click();
}

LRESULT Control::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // Size messages during creation are ignored until Create sets loaded_.
        if (loaded_) {
            ResizeSurface();
            UserControl_Resize();
        }
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT paints every pixel
    case WM_PRINTCLIENT:
        // Only AutoRedraw contents can be printed this way; otherwise nothing is drawn.
        if (autoRedraw_ && memDC_)
            BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, memSize_.cx, memSize_.cy, memDC_.get(), 0, 0,
                   SRCCOPY);
        return 0;
    case WM_SHOWWINDOW:
        // wParam is nonzero when the window is being shown.
        if (wParam)
            UserControl_Show();
        else
            UserControl_Hide();
        return 0;
    case WM_SETCURSOR:
        // The control's pointer applies only over its own client area; SetPointer returning false
        // leaves the default handling.
        if (reinterpret_cast<HWND>(wParam) == hWnd() && LOWORD(lParam) == HTCLIENT && SetPointer())
            return TRUE;
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    case WM_MOUSEMOVE: {
        if (!tracking_) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hWnd(), 0};
            // One leave request per entry into the window; WM_MOUSELEAVE clears the flag so the
            // next move asks again.
            tracking_ = TrackMouseEvent(&tme) != FALSE;
        }
        int button = ButtonsHeld(wParam);
        int shift = ShiftState();
        float x = static_cast<float>(GET_X_LPARAM(lParam));
        float y = static_cast<float>(GET_Y_LPARAM(lParam));
        UserControl_MouseMove(button, shift, x, y);
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking_ = false;
        UserControl_MouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        MouseButton(msg, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        KeyMessage(msg, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        KeyMessage(msg, wParam, lParam);
        return DefWindowProcW(hWnd(), msg, wParam, lParam);  // Alt+F4 and the system menu
    case WM_SYSCHAR:
        // The form may consume Alt+key combinations before default processing sees them.
        if (form_ && form_->HandleDialogKey(hWnd(), WM_SYSCHAR, wParam)) return 0;
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    case WM_GETDLGCODE:
        // WantedKeys tells the dialog manager which keys the control wants for itself.
        return WantedKeys();
    case WM_SETFOCUS:
        // The form learns of the focus change before the control's GotFocus runs.
        if (form_) form_->ControlFocused(this);
        UserControl_GotFocus();
        return 0;
    case WM_KILLFOCUS:
        UserControl_LostFocus();
        return 0;
    default:
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    }
}

}  // namespace forms
