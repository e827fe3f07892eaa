/*
 * Implements loading, unloading, modal showing and dialog navigation of forms, and the count of
 * program-keeping forms. Load makes the window, registers the form as a message filter and runs
 * Form_Load; WindowCreated and WindowDestroyed keep g_loadedForms, and the last counted form to go
 * posts WM_QUIT. Controls register in controls_, whose order is the tab order. Keys reach
 * HandleDialogKey through the form's own WindowProc, or through PreTranslateMessage for foreign
 * child windows. Removing a control clears any active, default or cancel pointer to it.
 */
#include "forms/Form.h"

#include "common/Twips.h"
#include "forms/App.h"
#include "forms/Control.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

namespace forms {

namespace {

// CS_DBLCLKS lets forms get double-click messages; the brush paints the client area in the button
// face colour.
const WindowClass kFormClass{L"VelmoraForm", CS_DBLCLKS, IDC_ARROW,
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)};
// Counts only forms loaded with keepsProgramRunning, shared by every form of the program.
int g_loadedForms = 0;

bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

Form::~Form()
{
    RemoveMessageFilter(this);
    // The controls may outlive the form object: they must not reach back into it.
    for (Control* control : controls_) control->form_ = nullptr;
    controls_.clear();
    // A form that is still loaded when its object goes loses its window with it (Window's
    // destructor); no handler may run on a half-destroyed object, so the count is kept here.
    if (hWnd() && counted_) {
        counted_ = false;
        --g_loadedForms;
    }
}

bool Form::Load(const std::wstring& caption, const FormStyle& style)
{
    // A second Load of a loaded form reports success and ignores the new caption and style.
    if (hWnd()) return true;
    // Set before the window is made, as WindowCreated reads it to decide whether the form is
    // counted.
    keepsProgramRunning_ = style.keepsProgramRunning;
    WindowPlace place;
    place.style = style.style;
    place.exStyle = style.exStyle;
    place.x = style.x;
    place.y = style.y;
    place.width = style.width;
    place.height = style.height;
    place.parent = style.owner;
    if (!CreateWindowOf(kFormClass, caption, place)) return false;
    unloading_ = false;
    AddMessageFilter(this);
    Dispatch dispatch(*this);
    Form_Load();
    return true;
}

bool Form::Unload(int mode)
{
    // Already gone, or an unload pending: true either way, and the handlers are not asked a second
    // time.
    if (!hWnd() || unloading_) return hWnd() == nullptr || unloading_;
    // Either handler keeps the form by setting cancel nonzero; if a handler unloaded the form
    // itself, the hWnd checks return true.
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel || !hWnd()) return !hWnd();
    Form_Unload(cancel);
    if (cancel || !hWnd()) return !hWnd();
    // Set before Destroy so that Loaded turns false at once, even while the window still exists.
    unloading_ = true;
    Destroy();  // at once, or once the message being handled returns
    return true;
}

void Form::WindowCreated()
{
    if (keepsProgramRunning_) {
        counted_ = true;
        ++g_loadedForms;
    }
}

void Form::WindowDestroyed()
{
    RemoveMessageFilter(this);
    tipWindow_ = nullptr;  // went with the form's window, which owned it
    unloading_ = false;
    activeControl_ = nullptr;
    // Uncounted forms stop here; the clamp keeps the count from going below zero.
    if (!counted_) return;
    counted_ = false;
    if (--g_loadedForms <= 0) {
        g_loadedForms = 0;
        PostQuitMessage(0);  // the last form has gone: the program ends
    }
}

void Form::Show(int showCommand)
{
    if (hWnd()) ShowWindow(hWnd(), showCommand);
}

void Form::Hide()
{
    if (hWnd()) ShowWindow(hWnd(), SW_HIDE);
}

void Form::ShowModal(HWND owner)
{
    // Not loaded, or already in its own modal loop: returns at once, so one form never nests this
    // loop.
    if (!Loaded() || modal_) return;
    // The owner is enabled again afterwards only if this call disabled it; an owner already
    // disabled stays so.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    modal_ = true;
    Show();
    SetForegroundWindow(hWnd());
    MSG msg;
    while (Loaded() && IsWindowVisible(hWnd())) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 on WM_QUIT, reposted so the outer loop also ends; -1 is an error and
        // ends this loop too.
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        DispatchOne(msg);
    }
    modal_ = false;
    if (disableOwner) {
        // Enabled before this form goes, so that Windows activates the owner, not another program.
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
}

std::wstring Form::Caption() const
{
    if (!hWnd()) return {};
    // The buffer holds the terminating null; it is cut back to the count actually copied, which is
    // zero on failure.
    int n = GetWindowTextLengthW(hWnd());
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hWnd(), text.data(), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

void Form::SetCaption(const std::wstring& caption)
{
    if (hWnd()) SetWindowTextW(hWnd(), caption.c_str());
}

int Form::LoadedCount()
{
    return g_loadedForms;
}

int Form::TwipsPerPixelX()
{
    return ::TwipsPerPixelX();
}

int Form::TwipsPerPixelY()
{
    return ::TwipsPerPixelY();
}

void Form::AddControl(Control* control)
{
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
}

void Form::RemoveControl(Control* control)
{
    // Forgets every pointer the form holds to the control, so none can outlive it.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    if (activeControl_ == control) activeControl_ = nullptr;
    if (defaultButton_ == control) defaultButton_ = nullptr;
    if (cancelButton_ == control) cancelButton_ = nullptr;
}

void Form::MoveInTabOrder(Control* control, int tabIndex)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    // Clamped to the list without the control: negative goes first, too large goes last. Worked:
    // four controls and tabIndex 9 give at 3, the last place.
    size_t at = std::clamp<size_t>(tabIndex < 0 ? 0 : static_cast<size_t>(tabIndex), 0, controls_.size());
    controls_.insert(controls_.begin() + static_cast<std::ptrdiff_t>(at), control);
}

void Form::SetControlTip(Control* control, const std::wstring& text)
{
    if (!hWnd() || !control->hWnd()) return;
    if (!tipWindow_ && text.empty()) return;
    if (!tipWindow_) {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&init);
        // Owned by the form's window, so it is destroyed together with it.
        tipWindow_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWnd(), nullptr,
                                     App::hInstance(), nullptr);
        if (!tipWindow_) return;
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hWnd();
    tool.uId = reinterpret_cast<UINT_PTR>(control->hWnd());
    // The old tip is deleted first, so a new text replaces it and an empty text just removes it.
    SendMessageW(tipWindow_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (text.empty()) return;
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Form::ControlFocused(Control* control)
{
    activeControl_ = control;
}

bool Form::SelectNextControl(bool forward)
{
    const size_t n = controls_.size();
    if (n == 0) return false;
    // Without an active control in the list, start is set so the first step lands on index 0
    // forward, or on the last index backward.
    auto current = std::find(controls_.begin(), controls_.end(), activeControl_);
    size_t start = current == controls_.end() ? (forward ? n - 1 : 0)
                                              : static_cast<size_t>(current - controls_.begin());
    for (size_t step = 1; step <= n; ++step) {
        // The n steps wrap round and try the current control last. Worked: n 3, start 0, backward
        // tries 2, 1, then 0.
        size_t i = forward ? (start + step) % n : (start + n - step % n) % n;
        Control* candidate = controls_[i];
        if (candidate->CanTakeFocus()) {
            candidate->SetFocus();
            return true;
        }
    }
    return false;
}

void Form::SetDefaultButton(Control* control)
{
    Control* old = defaultButton_;
    defaultButton_ = control;
    // Old and new default buttons both hear of the change; setting the same button again notifies
    // neither.
    if (old && old != control) old->NotifyAmbientChanged(L"DisplayAsDefault");
    if (control && control != old) control->NotifyAmbientChanged(L"DisplayAsDefault");
}

void Form::SetCancelButton(Control* control)
{
    cancelButton_ = control;
}

bool Form::HandleDialogKey(HWND target, UINT msg, WPARAM key)
{
    // What the window under the focus wants for itself, as dialogs ask it.
    MSG asked{target, msg, key, 0, 0, {}};
    // The form itself is never asked, so for keys aimed at it wants is 0 and every dialog key
    // applies.
    LRESULT wants = target && target != hWnd()
                        ? SendMessageW(target, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&asked))
                        : 0;

    if (msg == WM_SYSCHAR) {
        // Alt+letter: the first control (in tab order) whose access keys hold the letter.
        if (KeyDown(VK_CONTROL)) return false;
        const wchar_t letter = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(key)));
        for (Control* c : controls_) {
            // Hidden or disabled controls are skipped; one that cannot take the focus still gets
            // the access key.
            if (!c->hWnd() || !IsWindowVisible(c->hWnd()) || !IsWindowEnabled(c->hWnd())) continue;
            if (c->AccessKeys().find(letter) == std::wstring::npos) continue;
            if (c->CanTakeFocus()) c->SetFocus();
            c->FireAccessKey(static_cast<int>(key));
            return true;
        }
        return false;
    }
    if (msg != WM_KEYDOWN) return false;
    switch (key) {
    case VK_TAB:
        // Worked: a window answering DLGC_WANTTAB keeps Tab, and the focus does not move.
        if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
        if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) return false;
        SelectNextControl(!KeyDown(VK_SHIFT));
        return true;
    case VK_RETURN:
        if (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
            return false;
        if (!defaultButton_ || !defaultButton_->hWnd() || !IsWindowEnabled(defaultButton_->hWnd()))
            return false;
        defaultButton_->FireAccessKey(VK_RETURN);
        return true;
    case VK_ESCAPE:
        if (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
        if (!cancelButton_ || !cancelButton_->hWnd() || !IsWindowEnabled(cancelButton_->hWnd()))
            return false;
        cancelButton_->FireAccessKey(VK_ESCAPE);
        return true;
    default:
        return false;
    }
}

bool Form::PreTranslateMessage(MSG& msg)
{
    // Our own windows see their keys in their window procedures; this catches the keys of
    // foreign windows hosted on the form (an edit window inside a control), as dialogs do.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSCHAR) return false;
    // Only descendant windows without a Window object: our own windows handle keys in their
    // procedures, so each key is handled once.
    if (!msg.hwnd || !hWnd() || !IsChild(hWnd(), msg.hwnd)) return false;
    if (Window::FromHandle(msg.hwnd)) return false;
    return HandleDialogKey(msg.hwnd, msg.message, msg.wParam);
}

LRESULT Form::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        // Close goes through Unload so Form_QueryUnload can cancel; returning 0 keeps
        // DefWindowProcW from destroying the window itself.
        Unload(vbFormControlMenu);
        return 0;
    case WM_QUERYENDSESSION: {
        int cancel = 0;
        // Only QueryUnload is asked; FALSE refuses to end the session, and the form is not
        // unloaded here.
        Form_QueryUnload(cancel, vbAppWindows);
        return cancel ? FALSE : TRUE;
    }
    case WM_KEYDOWN:
    case WM_SYSCHAR:
        // A key the form used is not passed on to DefWindowProcW.
        if (HandleDialogKey(hWnd(), msg, wParam)) return 0;
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    case WM_ACTIVATE:
        // Back to the control that had the focus when the form was last left.
        if (LOWORD(wParam) != WA_INACTIVE && activeControl_ && activeControl_->CanTakeFocus()) {
            activeControl_->SetFocus();
            return 0;
        }
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    default:
        return DefWindowProcW(hWnd(), msg, wParam, lParam);
    }
}

}  // namespace forms
