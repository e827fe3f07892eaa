/*
 * Records a new shortcut for one slot in a small modal dialog owned by mainWin. Record opens it
 * centred over the owner, and SetState fills the prompt and the Alt and Ctrl boxes from the slot's
 * stored pair. A key released after being pressed inside the dialog is taken as the new key. Key
 * messages reach KeyMessage through the dialog's own procedure and, for its child controls,
 * through the KeyPreview filter. An accepted pair is written to ShortCutKeys and ShortCutMods and
 * the owner is told.
 */
#include "settings/Dialog.h"

#include "forms/App.h"
#include "forms/MsgBox.h"
#include "forms/StdFont.h"
#include "settings/ShortCutKeys.h"
#include "settings/mainWin.h"

namespace {

int Px(int twips) { return forms::Form::TwipsToPixelsX(twips); }
int Py(int twips) { return forms::Form::TwipsToPixelsY(twips); }

bool Ticked(HWND box)
{
    return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Tick(HWND box, bool on)
{
    ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

Dialog::Dialog(mainWin& owner) : owner_(owner) {}

Dialog::~Dialog()
{
    // The filter refers to this object, so it must not stay installed once the dialog is gone,
    // even if Form_Unload never ran.
    forms::RemoveMessageFilter(&keyPreview_);
}

void Dialog::Record(mainWin& owner, int KeyNumber)
{
    Dialog dialog(owner);
    if (!dialog.Open(KeyNumber))
        return;
    // ShowModal returns once the dialog closes; a key or Cancel may already have unloaded it,
    // hence the check.
    dialog.ShowModal(owner.hWnd());
    if (dialog.Loaded())
        dialog.Unload();
}

bool Dialog::Open(int KeyNumber)
{
    forms::FormStyle style;
    style.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    style.exStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
    style.owner = owner_.hWnd();
    style.SetClientSize(Px(5865), Py(2280));
    RECT o{};
    ::GetWindowRect(owner_.hWnd(), &o);
    // For example, an owner spanning 100 to 700 and a dialog 400 wide give x = 100 + (600 - 400) /
    // 2 = 200.
    style.x = o.left + ((o.right - o.left) - style.width) / 2;
    style.y = o.top + ((o.bottom - o.top) - style.height) / 2;
    if (!Load(L"Record shortcut key", style))
        return false;
    SetState(KeyNumber);
    return true;
}

HWND Dialog::MakeChild(const wchar_t* className, const wchar_t* text, DWORD style, int left, int top, int width,
                       int height)
{
    const HWND child = ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, Px(left), Py(top),
                                         Px(width), Py(height), hWnd(), nullptr, forms::App::hInstance(), nullptr);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return child;
}

void Dialog::Form_Load()
{
    forms::StdFont arial;
    arial.Name = L"Arial";
    arial.Size = 9.75;
    font_ = arial.CreateHandle();
    label1_ = MakeChild(L"Static", L"", 0, 45, 180, 5460, 660);
    label2_ = MakeChild(L"Static", L"Modifier keys:", 0, 330, 1005, 4380, 255);
    checkCtrl_ = MakeChild(L"Button", L"CTRL key", WS_TABSTOP | BS_AUTOCHECKBOX, 570, 1365, 1335, 270);
    checkAlt_ = MakeChild(L"Button", L"ALT  key", WS_TABSTOP | BS_AUTOCHECKBOX, 2280, 1365, 1335, 270);
    btnCancel_.Create(*this, L"BtnCancel", Px(3780), Py(1725), Px(1770), Py(435));
    btnCancel_.SetCaption(L"Cancel");
    btnCancel_.SetButtonStyle(13);
    forms::StdFont tahoma;
    tahoma.Name = L"Tahoma";
    tahoma.Size = 8.25;
    btnCancel_.SetFont(tahoma);
    btnCancel_.Click = [this] { Unload(); };
    // The form sees every key released while one of its windows has the focus.
    forms::AddMessageFilter(&keyPreview_);
}

void Dialog::Form_Unload(int& /*cancel*/)
{
    forms::RemoveMessageFilter(&keyPreview_);
}

void Dialog::SetState(int KeyNumber)
{
    // A slot outside 1 to kShortCutSlots is treated as slot 1, which keeps the table indexes below
    // in range.
    keyNumber_ = KeyNumber >= 1 && KeyNumber <= kShortCutSlots ? KeyNumber : 1;
    ::SetWindowTextW(label1_, RecordPrompt(keyNumber_).c_str());
    // Stored modifiers 1 tick Alt, 2 tick Ctrl and 3 tick both, as with MOD_ALT and MOD_CONTROL;
    // any other value ticks neither box.
    const int mods = ShortCutMods[keyNumber_ - 1];
    Tick(checkAlt_, mods == 1 || mods == 3);
    Tick(checkCtrl_, mods == 2 || mods == 3);
}

void Dialog::Form_KeyUp(int KeyCode, int /*Shift*/)
{
    const int K = keyNumber_;
    // The modifiers come from the boxes only, never from the keys held down.
    const int mods = (Ticked(checkAlt_) ? MOD_ALT : 0) | (Ticked(checkCtrl_) ? MOD_CONTROL : 0);
    // Pressing the slot's present pair again closes the dialog without writing anything or telling
    // the owner.
    if (ShortCutKeys[K - 1] == KeyCode && ShortCutMods[K - 1] == mods) {
        Unload();
        return;
    }
    // A pair held by another slot is refused with a message, and the dialog stays open for another
    // key.
    if (const int owner = FindShortCutOwner(KeyCode, mods, K)) {
        forms::MsgBox(DuplicateMessage(owner), MB_OK, {}, hWnd());
        return;
    }
    // A trial registration, undone at once: the system's word on whether anyone holds it.
    if (!::RegisterHotKey(hWnd(), 1, static_cast<UINT>(mods), static_cast<UINT>(KeyCode))) {
        forms::MsgBox(L"This global keyboard shortcut is already used by another program.", MB_OK, {}, hWnd());
        return;
    }
    ::UnregisterHotKey(hWnd(), 1);
    ShortCutKeys[K - 1] = static_cast<std::int16_t>(KeyCode);
    ShortCutMods[K - 1] = static_cast<std::int16_t>(mods);
    owner_.SetNewShortCutKey(K);
    Unload();
}

void Dialog::KeyMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const std::size_t key = LOWORD(wParam) & 0xFF;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        // A repeat (bit 30: the key was already down) belongs to a press that began earlier,
        // perhaps before the dialog opened.
        if (!(lParam & (1 << 30)))
            pressed_.set(key);
        return;
    }
    // A release counts only when its press was seen here, so a key already held when the dialog
    // opened is not taken as the new shortcut.
    if (!pressed_.test(key))
        return;
    pressed_.reset(key);
    Form_KeyUp(static_cast<int>(LOWORD(wParam)), 0);
}

bool Dialog::KeyPreview::PreTranslateMessage(MSG& msg)
{
    // Keys aimed at the dialog itself arrive through its window procedure.
    const HWND dialog = dialog_.hWnd();
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Only child windows are forwarded, so no key is counted twice; returning false lets every
        // message go on to its window.
        if (dialog && ::IsChild(dialog, msg.hwnd))
            dialog_.KeyMessage(msg.message, msg.wParam, msg.lParam);
        break;
    default:
        break;
    }
    return false;
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        KeyMessage(msg, wParam, lParam);
        return Form::WindowProc(msg, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        KeyMessage(msg, wParam, lParam);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    default:
        return Form::WindowProc(msg, wParam, lParam);
    }
}
