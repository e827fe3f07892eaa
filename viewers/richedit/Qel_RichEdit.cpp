/*
 * Hosts a rich edit window inside a container child window of its own class and routes its
 * messages to the control's callbacks. Create makes the container; Init then loads RICHED32.DLL,
 * creates the "RichEdit20W" window with a style assembled from View's settings, optionally
 * attaches an OLE callback, hooks messages on both windows and hands the edit's handle to View,
 * Behavior and Methods. Init must follow Create, and calling it again tears the edit window down
 * and rebuilds it. Notifications reach OnNotify through the container's WM_NOTIFY, keys and mouse
 * through EN_MSGFILTER, and text goes in with EM_STREAMIN through a shared stream callback.
 */
#include "viewers/richedit/Qel_RichEdit.h"

#include <richedit.h>

#include <cmath>
#include <utility>

#include "common/NumberedError.h"
#include "common/UserSettings.h"
#include "common/user32.h"
#include "forms/Form.h"
#include "settings/controls/Qel_InputBox.h"
#include "viewers/richedit/RichEditOleCallback.h"
#include "viewers/richedit/mRichEdit.h"

namespace {

// The container's window class, shared by every control in the module.
constexpr wchar_t kClassName[] = L"Qel_RichEdit";

// Messages hooked on the container; the edit window's own hooks follow.
constexpr UINT kControlMessages[] = {WM_NOTIFY, WM_SETFOCUS, WM_COMMAND};
// WM_GETDLGCODE: our forms ask a hosted window for its dialog codes, as dialogs do (see
// WindowProc).
constexpr UINT kRichMessages[] = {WM_SETFOCUS, WM_MOUSEACTIVATE, WM_VSCROLL, WM_HSCROLL, WM_GETDLGCODE};

// WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, WS_MAXIMIZE, WS_VSCROLL, WS_HSCROLL,
// WS_TABSTOP, ES_SAVESEL, ES_AUTOVSCROLL, ES_AUTOHSCROLL
constexpr DWORD kBaseStyle = 0x573180C0;

void RegisterControlClass()
{
    WNDCLASSW wc{};
    // Registration happens once per module: a class already found is reused.
    if (::GetClassInfoW(::GetModuleHandleW(nullptr), kClassName, &wc))
        return;
    // The container needs no procedure of its own, as the messages it cares about arrive through
    // the hooks.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
}

void CheckShortCutIndex(int eShortCut)
{
    // Shortcut indices run from 1 to 13 and map to slots 0 to 12; any other index throws.
    if (eShortCut < 1 || eShortCut > 13)
        throw NumberedError(9, L"Qel_RichEdit", L"Subscript out of range");
}

}  // namespace

Qel_RichEdit::Qel_RichEdit(Variant variant) : variant_(variant)
{
    // Every shortcut is allowed until a caller turns it off.
    allowShortCut_.fill(true);
    InitIPAO(hookRecord_, this);
}

Qel_RichEdit::~Qel_RichEdit()
{
    // The edit window goes first, then the hook record, then the container once its hooks are
    // removed.
    DestroyEditWindow();
    TerminateIPAO(hookRecord_);
    if (controlWindow_) {
        for (UINT m : kControlMessages)
            UnhookMessage(this, controlWindow_, m);
        ::DestroyWindow(controlWindow_);
    }
}

bool Qel_RichEdit::Create(HWND parent, int left, int top, int width, int height)
{
    RegisterControlClass();
    controlWindow_ = ::CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                       left, top, width, height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    return controlWindow_ != nullptr;
}

void Qel_RichEdit::Init()
{
    // A repeated Init destroys the previous edit window, callback and library before building new
    // ones.
    DestroyEditWindow();
    if (!controlWindow_)
        return;  // nothing placed: nothing to host in
    // The library is loaded for each edit window and freed with it in DestroyEditWindow.
    library_ = ::LoadLibraryA("RICHED32.DLL");
    if (!library_)
        return;
    DWORD style = kBaseStyle;
    DWORD exStyle = 0;
    if (View.AlwaysShowScrollBars())
        style |= ES_DISABLENOSCROLL;
    if (!View.HideSelectionWhenWindowInactive())
        style |= ES_NOHIDESEL;
    if (!View.SingleLine())
        style |= ES_MULTILINE;
    if (View.Border()) {
        style |= ES_SUNKEN;
        exStyle |= WS_EX_CLIENTEDGE;
    }
    if (View.RightToLeft())
        exStyle |= WS_EX_LAYOUTRTL;
    RECT client{};
    ::GetClientRect(controlWindow_, &client);
    // The edit window fills the container's client area from its corner.
    richWindow_ = CreateApiWindow(L"RichEdit20W", style, exStyle, 0, 0, client.right, client.bottom, controlWindow_);

    if (variant_ == kWithOleCallback) {
        oleCallback_ = CreateRichEditOleCallback();
        // A callback that cannot be created makes Init throw, whether or not the edit window
        // exists.
        if (!oleCallback_)
            throw NumberedError(5, L"Qel_RichEdit", L"The root storage cannot be created");
        if (richWindow_)
            SendWindowMessage(richWindow_, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(oleCallback_));
    }
    // Without an edit window nothing is hooked and View, Behavior and Methods keep no handle.
    if (!richWindow_)
        return;
    ::EnableWindow(richWindow_, TRUE);
    SubclassEdit();
    View.SetHwnd(richWindow_);
    Behavior.SetHwnd(richWindow_);
    Methods.SetHwnd(richWindow_);
    // The window's default limit of 32,767 characters would cut a long log without a word.
    View.SetMaxLength(View.maxLength_);
    const HDC dc = ::GetDC(controlWindow_);
    // The default font changes only when GetSystemFont yields one.
    if (const auto font = GetSystemFont(dc, 4))
        View.SetDefaultFont(*font);
    ::ReleaseDC(controlWindow_, dc);
    // Sizes the edit window and its formatting rectangle to the container.
    UserControl_Resize();
}

void Qel_RichEdit::Move(int left, int top, int width, int height)
{
    if (!controlWindow_)
        return;
    ::MoveWindow(controlWindow_, left, top, width, height, TRUE);
    // The container moves first; the edit window and its formatting rectangle then follow its new
    // client area.
    UserControl_Resize();
}

void Qel_RichEdit::SubclassEdit()
{
    // Unhooking before hooking keeps a second Init from hooking the container's messages twice.
    for (UINT m : kControlMessages) {
        UnhookMessage(this, controlWindow_, m);
        HookMessage(this, controlWindow_, m);
    }
    for (UINT m : kRichMessages)
        HookMessage(this, richWindow_, m);
    eventMask_ = kEventMask;
    // The event mask decides which notifications, such as EN_LINK and EN_MSGFILTER, the edit sends
    // to the container.
    SendWindowMessage(richWindow_, EM_SETEVENTMASK, 0, eventMask_);
}

void Qel_RichEdit::UnsubclassEdit()
{
    for (UINT m : kRichMessages)
        UnhookMessage(this, richWindow_, m);
}

void Qel_RichEdit::DestroyEditWindow()
{
    if (richWindow_) {
        // The hooks come off and the window is hidden and detached from the container before it is
        // destroyed, so no hooked message arrives during destruction.
        UnsubclassEdit();
        SetWindowVisible(richWindow_, false);
        ::SetParent(richWindow_, nullptr);
        ::DestroyWindow(richWindow_);  // lets go of the OLE callback
        richWindow_ = nullptr;
        // The helpers lose the handle at once, so they never address a destroyed window.
        View.SetHwnd(nullptr);
        Behavior.SetHwnd(nullptr);
        Methods.SetHwnd(nullptr);
    }
    if (oleCallback_) {
        oleCallback_->Release();
        oleCallback_ = nullptr;
    }
    if (library_) {
        ::FreeLibrary(library_);
        library_ = nullptr;
    }
}

void Qel_RichEdit::UserControl_Resize()
{
    if (!richWindow_)
        return;
    RECT client{};
    ::GetClientRect(controlWindow_, &client);
    ::MoveWindow(richWindow_, 0, 0, client.right, client.bottom, FALSE);
    RECT format{};
    format.left = View.MarginLeft();
    format.top = 2;
    // The formatting rectangle runs from the left margin to the width minus the right margin,
    // never left of the left margin: width 300 with margins 5 and 5 gives 5 to 295, width 4 gives
    // 5 to 5.
    format.right = std::max<LONG>(client.right - View.MarginRight(), format.left);
    format.bottom = client.bottom;
    // With redraw on, it is paused while the rectangle and margins change and turning it back on
    // repaints; with redraw already off, the container is invalidated and painted at once.
    const bool redraw = Behavior.Redraw();
    if (redraw)
        Behavior.SetRedraw(false);
    SendWindowMessage(richWindow_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    View.SetMarginLeft(View.MarginLeft());
    View.SetMarginRight(View.MarginRight());
    if (redraw) {
        Behavior.SetRedraw(true);
    } else {
        ::InvalidateRect(controlWindow_, nullptr, TRUE);
        ::UpdateWindow(controlWindow_);
    }
}

bool Qel_RichEdit::LoadFromFile(const std::wstring& sFile, int eType)
{
    if (!richWindow_)
        return false;
    // Opened by its UTF-16 path, so that long and non-ANSI paths open as they are.
    const HANDLE file = ::CreateFileW(sFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    EDITSTREAM stream{};
    // The file handle travels as the stream's cookie, and the file stream mode makes the shared
    // callback read from it.
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
    stream.pfnCallback = EditStreamCallback;
    SetStreamTarget(this);
    SetFileStreamMode(true);
    const LRESULT chars = SendWindowMessage(richWindow_, EM_STREAMIN, static_cast<WPARAM>(eType),
                                            reinterpret_cast<LPARAM>(&stream));
    SetFileStreamMode(false);
    ClearStreamTarget();
    ::CloseHandle(file);
    // EM_STREAMIN returns the characters read, so an empty file also counts as a failure.
    return chars != 0;
}

bool Qel_RichEdit::LoadFromText(std::wstring sText)
{
    if (!richWindow_)
        return false;
    EDITSTREAM stream{};
    stream.pfnCallback = EditStreamCallback;
    SetStreamTarget(this);
    // No cookie is set: the callback draws from the text given to the stream target, here read as
    // UTF-16 plain text.
    SetStreamText(std::move(sText));
    const LRESULT chars = SendWindowMessage(richWindow_, EM_STREAMIN, SF_TEXT | SF_UNICODE,
                                            reinterpret_cast<LPARAM>(&stream));
    ClearStreamTarget();
    SetStreamText(std::wstring());  // the window holds the text now: no second copy kept
    // Empty text gives false, as no character was read.
    return chars != 0;
}

bool Qel_RichEdit::AllowShortCut(int eShortCut) const
{
    CheckShortCutIndex(eShortCut);
    return allowShortCut_[static_cast<size_t>(eShortCut - 1)];
}

void Qel_RichEdit::SetAllowShortCut(int eShortCut, bool bState)
{
    CheckShortCutIndex(eShortCut);
    allowShortCut_[static_cast<size_t>(eShortCut - 1)] = bState;
}

void Qel_RichEdit::RaiseLoadStatus(long lAmount, long lTotalAmount)
{
    if (ProgressStatus)
        ProgressStatus(lAmount, lTotalAmount);
}

int Qel_RichEdit::MsgResponse(UINT& CurrentMessage)
{
    // The control alone answers the mouse activation and the dialog codes; everything else
    // reaches the window's own procedure first.
    return CurrentMessage == WM_MOUSEACTIVATE || CurrentMessage == WM_GETDLGCODE ? kResponseConsume
                                                                                  : kResponseBefore;
}

void Qel_RichEdit::MousePosition(float& X, float& Y) const
{
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(richWindow_, &p);
    // The cursor's client position in pixels becomes twips.
    X = static_cast<float>(p.x * forms::Form::TwipsPerPixelX());
    Y = static_cast<float>(p.y * forms::Form::TwipsPerPixelY());
}

LRESULT Qel_RichEdit::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    switch (iMsg) {
    case WM_SETFOCUS:
        // Focus arriving at the edit activates the in-place object; focus arriving at the
        // container is passed on to the edit, which brings this case back for it.
        if (hWnd == richWindow_)
            ActivateIPAO(controlWindow_, hookRecord_);
        else if (richWindow_)
            ::SetFocus(richWindow_);
        return 0;
    // A click on an unfocused control focuses the container, which hands the focus to the edit,
    // and keeps the window from activating; an already-focused edit gets the message's usual
    // handling.
    case WM_MOUSEACTIVATE:
        if (::GetFocus() == richWindow_)
            return CallOriginalWndProc(hWnd, iMsg, wParam, lParam);
        ::SetFocus(controlWindow_);
        return MA_NOACTIVATE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only notifications from this control's own edit window are answered.
        if (!header || !richWindow_ || header->hwndFrom != richWindow_)
            return 0;
        return OnNotify(*header, lParam);
    }
    case WM_GETDLGCODE:
        // The keys the control keeps (Tab, Enter, the paging keys) it has already taken through
        // the accelerator hook; a Tab it passes on belongs to the form, which then moves the
        // focus. The window itself must not hear the question: asked like a dialog's control,
        // a rich edit drops Enter from then on.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE && Change)
            Change();
        return 0;
    case WM_HSCROLL:
        if (HScroll)
            HScroll();
        return 0;
    case WM_VSCROLL:
        if (VScroll)
            VScroll();
        return 0;
    default:
        return 0;
    }
}

LRESULT Qel_RichEdit::OnNotify(const NMHDR& header, LPARAM lParam)
{
    switch (header.code) {
    case EN_SELCHANGE: {
        const auto& change = *reinterpret_cast<const SELCHANGE*>(lParam);
        if (SelectionChange)
            SelectionChange(change.chrg.cpMin, change.chrg.cpMax, change.seltyp);
        return 0;
    }
    case EN_LINK: {
        const auto& link = *reinterpret_cast<const ENLINK*>(lParam);
        // The mouse message that acted on the link goes out as iType, such as WM_LBUTTONUP for a
        // release, along with the link's character range.
        if (LinkOver)
            LinkOver(static_cast<std::int16_t>(LOWORD(link.msg)), link.chrg.cpMin, link.chrg.cpMax);
        return 0;
    }
    case EN_PROTECTED: {
        const auto& attempt = *reinterpret_cast<const ENPROTECTED*>(lParam);
        bool doIt = false;
        if (ModifyProtected)
            ModifyProtected(doIt, attempt.chrg.cpMin, attempt.chrg.cpMax);
        // A protected range stays unchanged unless the handler sets doIt; a nonzero answer cancels
        // the change.
        return doIt ? 0 : 1;
    }
    case EN_MSGFILTER:
        return OnMessageFilter(*reinterpret_cast<const MSGFILTER*>(lParam));
    default:
        return 0;  // EN_DROPFILES included: dropped files are refused
    }
}

LRESULT Qel_RichEdit::OnMessageFilter(const MSGFILTER& filter)
{
    std::int16_t shift = GetShiftState();
    float x = 0, y = 0;
    switch (filter.msg) {
    case WM_KEYDOWN: {
        std::int16_t key = static_cast<std::int16_t>(LOWORD(filter.wParam));
        if (key == VK_RETURN) {
            if (KeyEnter)
                KeyEnter();
            // Enter raises KeyEnter, and the window sees the key only when Behavior does not
            // consume it: a nonzero answer drops the message.
            return Behavior.ConsumeEnter() ? 1 : 0;
        }
        const std::int16_t before = key;
        if (KeyDown)
            KeyDown(key, shift);
        // A handler that changes the key swallows the original keystroke, for example one that
        // sets it to 0.
        return key != before ? 1 : 0;
    }
    case WM_KEYUP: {
        std::int16_t key = static_cast<std::int16_t>(LOWORD(filter.wParam));
        if (key == VK_RETURN)
            return Behavior.ConsumeEnter() ? 1 : 0;
        if (KeyUp)
            KeyUp(key, shift);
        return 0;
    }
    case WM_CHAR: {
        std::int16_t ascii = static_cast<std::int16_t>(LOWORD(filter.wParam));
        const std::int16_t before = ascii;
        if (KeyPress)
            KeyPress(ascii);
        // As with keys, a character changed by the handler is dropped.
        return ascii != before ? 1 : 0;
    }
    case WM_MOUSEMOVE:
        if (MouseMove) {
            std::int16_t buttons = GetMouseButtons();
            MousePosition(x, y);
            MouseMove(buttons, shift, x, y);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const bool down = filter.msg == WM_LBUTTONDOWN || filter.msg == WM_RBUTTONDOWN || filter.msg == WM_MBUTTONDOWN;
        // Buttons are reported as 1 for left, 2 for right and 4 for middle.
        std::int16_t button = (filter.msg == WM_LBUTTONDOWN || filter.msg == WM_LBUTTONUP)   ? 1
                              : (filter.msg == WM_RBUTTONDOWN || filter.msg == WM_RBUTTONUP) ? 2
                                                                                             : 4;
        auto& handler = down ? MouseDown : MouseUp;
        if (handler) {
            MousePosition(x, y);
            handler(button, shift, x, y);
        }
        return 0;
    }
    // A double click is reported only for the left and right buttons.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (DblClick) {
            MousePosition(x, y);
            DblClick(x, y);
        }
        return 0;
    default:
        return 0;
    }
}

int Qel_RichEdit::TranslateAccel(MSG& lpMsg)
{
    // A return of 1 lets the message go its usual way; 0 means the control has already delivered
    // it to the edit.
    if (!richWindow_)
        return 1;
    if (lpMsg.message != WM_KEYDOWN && lpMsg.message != WM_KEYUP && lpMsg.message != WM_CHAR)
        return 1;
    const WPARAM key = LOWORD(lpMsg.wParam);
    if (key == VK_TAB) {
        // Tab stays with the form when the text is read-only or TrapTab is off.
        if (Behavior.ReadOnly() || !View.TrapTab())
            return 1;
        // Shift held now (the high bit), not merely pressed at some time since the last call.
        if (::GetAsyncKeyState(VK_SHIFT) & 0x8000)
            return 1;  // Shift+Tab moves the focus
        // The key-down inserts a tab character; the key-up and the character message are
        // swallowed, so one tab goes in per press.
        if (lpMsg.message == WM_KEYDOWN)
            SendWindowMessage(richWindow_, WM_CHAR, VK_TAB, lpMsg.lParam);
        return 0;
    }
    // Enter and the range from VK_PRIOR to VK_DOWN (Page Up, Page Down, End, Home and the arrows)
    // go straight to the edit, so the form's navigation never takes them.
    if (key == VK_RETURN || (key >= VK_PRIOR && key <= VK_DOWN)) {
        SendWindowMessage(richWindow_, lpMsg.message, lpMsg.wParam, lpMsg.lParam);
        return 0;
    }
    return 1;
}
