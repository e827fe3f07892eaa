/*
 * Runs the manager's hidden window. On load it hooks WM_HOTKEY and WM_COPYDATA, creates the event
 * table, reads and registers six hot keys from HKEY_CURRENT_USER and brings up desktops 1 to 4, in
 * that order, stopping at the first failure. A hot-key press becomes a signal on an event in the
 * current desktop's switcher block. The relay reports events of the manager's own block back as
 * WM_COPYDATA names, which switch the desktop, reload the hot keys or unload the window. keys_,
 * modifiers_ and registered_ are indexed by hot-key id 1 to 6, with slot 0 unused.
 */
#include "manager/frmVL.h"

#include <limits>
#include <string_view>

#include "common/AnsiText.h"
#include "common/AppIcon.h"
#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/HotKeyName.h"
#include "common/NumberedError.h"
#include "common/Registry.h"
#include "common/StartProgram.h"
#include "common/WinAPIError.h"
#include "common/WindowMark.h"
#include "forms/App.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Velmora";

// The registry value names of one hot key and the pair used when they cannot be read; modifiers 3
// is MOD_ALT | MOD_CONTROL.
struct HotKeyDefault {
    const wchar_t* keyValue;
    const wchar_t* modValue;
    short key;
    short modifiers;
};

// Indexed by hot-key id - 1.
constexpr HotKeyDefault kHotKeys[frmVL::kHotKeyCount] = {
    {L"Desktop1Key", L"Desktop1KeyMod", 97, 3},       // keypad 1
    {L"Desktop2Key", L"Desktop2KeyMod", 98, 3},       // keypad 2
    {L"Desktop3Key", L"Desktop3KeyMod", 99, 3},       // keypad 3
    {L"Desktop4Key", L"Desktop4KeyMod", 100, 3},      // keypad 4
    {L"PrevDesktopKey", L"PrevDesktopKeyMod", 8, 3},  // Backspace
    {L"ShowPrevWinKey", L"ShowPrevWinKeyMod", 107, 3} // keypad +
};

// A stored number that does not fit the 16-bit fields counts as unreadable.
bool ReadShort(const wchar_t* valueName, short& out)
{
    RegValue value;
    if (!ReadRegValue(HKEY_CURRENT_USER, kSettingsKey, valueName, REG_DWORD, value))
        return false;
    const auto* number = std::get_if<std::int32_t>(&value);
    // The value must arrive as a 32-bit integer within short's range; 70000, for example, is
    // refused rather than cut to 4464.
    if (!number || *number < std::numeric_limits<short>::min() || *number > std::numeric_limits<short>::max())
        return false;
    out = static_cast<short>(*number);
    return true;
}

// A key whose registration was lost behind the manager's back ("not registered") is as good
// as given back: treating it as a failure would keep it from ever taking a new pair.
bool GiveBackHotKey(HWND window, int id)
{
    return UnregisterHotKey(window, id) || GetLastError() == ERROR_HOTKEY_NOT_REGISTERED;
}

}  // namespace

void ShowErrLog()
{
    ProgramStart how;
    how.show = SW_SHOWMINIMIZED;
    StartProgram(forms::App::Path() + L"\\VelmoraError.exe", how);
}

bool frmVL::LoadManager()
{
    forms::FormStyle style;
    style.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    style.exStyle = WS_EX_TOOLWINDOW;
    return Load(L"Velmora 2", style);
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void frmVL::Form_Load()
{
    HWND window = hWnd();
    SetIcon(window, L"AAA", true);
    // The relay serving the manager's block finds this window by its mark; without it no
    // WM_COPYDATA would reach the manager.
    SetWindowMark(window, kManagerOwner);
    if (!HookMessages()) {
        startFailed_ = true;
        ShowErrLog();
        Unload();
        return;
    }

    if (!CreateEvents()) {
        ShowErrLog();
        // Nothing else runs: the process ends here and the system tidies up after it.
        ExitProcess(1);
    }

    // Hot keys are live before the desktops come up; curDesktop_ starts at 1, so an early press
    // signals desktop 1's switcher.
    LoadHotKeys();
    RegisterHotKeys();

    // The objects exist before any desktop is made, so Form_Unload can clear up each one even when
    // BringUpDesktops stopped half way.
    desk1_ = std::make_unique<cDesktop>();
    desk2_ = std::make_unique<cDesktop>();
    desk3_ = std::make_unique<cDesktop>();
    desk4_ = std::make_unique<cDesktop>();

    if (!BringUpDesktops()) {
        startFailed_ = true;
        ShowErrLog();
        Unload();
        return;
    }
    // Desktop 1 is made current last, since each Create leaves its own desktop as the input
    // desktop.
    curDesktop_ = 1;
    desk1_->SwitchTo();
}

bool frmVL::HookMessages()
{
    // If the second hook throws, the handler undoes the first. hooked_ is set only when both
    // succeeded, so Form_Unload unhooks nothing after a failure.
    try {
        HookMessage(this, hWnd(), WM_HOTKEY);
        HookMessage(this, hWnd(), WM_COPYDATA);
        hooked_ = true;
    } catch (const NumberedError& e) {
        // Without its hooks the manager hears neither hot keys nor events.
        UnhookMessage(this, hWnd(), WM_HOTKEY);
        WriteErrLog(L"Velmora: " + e.Description());
        return false;
    }
    return true;
}

bool frmVL::CreateEvents()
{
    InitEventNames();
    // Indexes run from 1 so that events_[i] matches the event table, and slot 0 stays empty; each
    // event is auto-reset and starts unsignalled, so one SetEvent releases one wait.
    for (int i = 1; i <= kEventCount; ++i) {
        const std::string name = GetEventName(i);
        // An event that already exists comes back as a handle to it, which serves as well.
        events_[i].reset(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
        if (!events_[i]) {
            const DWORD code = GetLastError();
            WriteErrLog(L"Velmora: Failed to create event " + AnsiToWide(name) + L" (" + GetAPIErrorText(code) +
                        L")");
            return false;
        }
    }
    return true;
}

bool frmVL::BringUpDesktops()
{
    // Desktop 1 comes up first, because a failure of any later desktop switches back to it before
    // logging.
    if (!desk1_->SetAsDefault()) {
        WriteErrLog(L"Velmora: " + desk1_->GetLastError());
        return false;
    }
    cDesktop* const others[] = {desk2_.get(), desk3_.get(), desk4_.get()};
    // Desktops are named "desk2" to "desk4" and get the number of their name, which their switcher
    // and relay receive.
    for (short number = 2; number <= 4; ++number) {
        cDesktop* desk = others[number - 2];
        if (!desk->Create(L"desk" + std::to_wstring(number), number)) {
            desk1_->SwitchTo();
            // The log of desktop 2's failure has always read "Velmora:" with no blank.
            WriteErrLog((number == 2 ? L"Velmora:" : L"Velmora: ") + desk->GetLastError());
            return false;
        }
    }
    return true;
}

void frmVL::Form_Unload(int& /*cancel*/)
{
    if (hooked_) {
        UnhookMessage(this, hWnd(), WM_COPYDATA);
        UnhookMessage(this, hWnd(), WM_HOTKEY);
        hooked_ = false;
    }
    // The null check covers an unload after HookMessages failed, when no desktop object has been
    // made yet.
    for (cDesktop* desk : {desk1_.get(), desk2_.get(), desk3_.get(), desk4_.get()}) {
        if (desk)
            desk->ClearUp();
    }
    UnregisterHotKeys();
    desk1_.reset();
    desk2_.reset();
    desk3_.reset();
    desk4_.reset();
    for (auto& event : events_)
        event.reset();
}

LRESULT frmVL::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_UNLOADREQUEST) {
        Unload();
        return 0;
    }
    return Form::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// Hot keys

std::wstring frmVL::HotKeyText(short modifiers, short key)
{
    // Modifiers are written as their number; for example, modifiers 3 and key 8 give "3 + "
    // followed by HotKeyName(8).
    return std::to_wstring(modifiers) + L" + " + HotKeyName(key);
}

bool frmVL::ReadHotKeyPair(int id, short& key, short& modifiers) const
{
    const HotKeyDefault& entry = kHotKeys[id - 1];
    return ReadShort(entry.keyValue, key) && ReadShort(entry.modValue, modifiers);
}

void frmVL::LoadHotKeys()
{
    for (int id = 1; id <= kHotKeyCount; ++id) {
        short key = 0;
        short modifiers = 0;
        // A default replaces both halves, so a stored key is never paired with a default modifier.
        if (ReadHotKeyPair(id, key, modifiers)) {
            keys_[id] = key;
            modifiers_[id] = modifiers;
        } else {
            keys_[id] = kHotKeys[id - 1].key;
            modifiers_[id] = kHotKeys[id - 1].modifiers;
        }
    }
}

void frmVL::RegisterHotKeys()
{
    bool failed = false;
    for (int id = 1; id <= kHotKeyCount; ++id) {
        // Each short goes through unsigned short, so a stored -1 becomes 65535 and not a
        // sign-extended value; registered_ keeps the BOOL result that UnregisterHotKeys and
        // ReloadHotKeys test.
        registered_[id] = RegisterHotKey(hWnd(), id, static_cast<UINT>(static_cast<unsigned short>(modifiers_[id])),
                                         static_cast<UINT>(static_cast<unsigned short>(keys_[id])));
        if (registered_[id] == 0) {
            WriteErrLog(L"Velmora: Failed to register the following hotkey: " + HotKeyText(modifiers_[id], keys_[id]));
            failed = true;
        }
    }
    // Every failed key is logged first, and the viewer is started once for all of them.
    if (failed)
        ShowErrLog();
}

void frmVL::UnregisterHotKeys()
{
    bool failed = false;
    for (int id = 1; id <= kHotKeyCount; ++id) {
        if (registered_[id] == 0)
            continue;
        if (!GiveBackHotKey(hWnd(), id)) {
            WriteErrLog(L"Velmora: Failed to unregister the following hotkey: " +
                        HotKeyText(modifiers_[id], keys_[id]));
            failed = true;
        }
    }
    if (failed)
        ShowErrLog();
}

void frmVL::ReloadHotKeys()
{
    // There are three passes: find the changed pairs, give back all their old keys, then register
    // the new ones. Giving back first lets two ids swap keys; if id 1 took id 2's old key while id
    // 2 still held it, that registration would fail.
    std::array<bool, kHotKeyCount + 1> changed{};
    std::array<short, kHotKeyCount + 1> newKeys{};
    std::array<short, kHotKeyCount + 1> newMods{};
    for (int id = 1; id <= kHotKeyCount; ++id) {
        // A pair that cannot be read keeps what it has; no default is applied here.
        if (ReadHotKeyPair(id, newKeys[id], newMods[id]))
            changed[id] = newKeys[id] != keys_[id] || newMods[id] != modifiers_[id];
    }
    for (int id = 1; id <= kHotKeyCount; ++id) {
        // A changed pair whose old key never registered has nothing to give back and goes straight
        // to the new registration.
        if (!changed[id] || registered_[id] == 0)
            continue;
        if (GiveBackHotKey(hWnd(), id)) {
            registered_[id] = 0;
        } else {
            // The old key stays registered, so the tables keep describing it; a later
            // reload still sees the change and tries again.
            WriteErrLog(L"Velmora: Failed to unregister the following hotkey: " +
                        HotKeyText(modifiers_[id], keys_[id]));
            changed[id] = false;
        }
    }
    for (int id = 1; id <= kHotKeyCount; ++id) {
        if (!changed[id])
            continue;
        keys_[id] = newKeys[id];
        modifiers_[id] = newMods[id];
        registered_[id] = RegisterHotKey(hWnd(), id, static_cast<UINT>(static_cast<unsigned short>(modifiers_[id])),
                                         static_cast<UINT>(static_cast<unsigned short>(keys_[id])));
        // A failed registration leaves the new pair stored with registered_ at 0; unlike
        // RegisterHotKeys, this does not start the error viewer.
        if (registered_[id] == 0)
            WriteErrLog(L"Velmora: Failed to register the following hotkey: " + HotKeyText(modifiers_[id], keys_[id]));
    }
}

short frmVL::GetEventIndex(int kind, short switcher, short number)
{
    // Switcher 5 is the manager: its kind 1 entries are the global SwitchToDesktop events.
    switch (kind) {
    // Kinds 1 and 2 count the number from 1, so number 3 is the third event from kSwitchTo or
    // kUpdate; the other kinds ignore the number.
    case 1: return static_cast<short>(EventIndex(switcher, kSwitchTo - 1 + number));
    case 2: return static_cast<short>(EventIndex(switcher, kUpdate - 1 + number));
    case 3: return static_cast<short>(EventIndex(switcher, kShowPreview));
    case 4: return static_cast<short>(EventIndex(switcher, kShowPopup));
    case 5: return static_cast<short>(ShutdownEventIndex(switcher));
    case 6: return static_cast<short>(EventIndex(switcher, switcher == kManagerOwner ? kReadReg : kReadRegSwitcher));
    default: return static_cast<short>(EventIndex(switcher, 0));
    }
}

void frmVL::HandleHotKey(int id)
{
    const short s = curDesktop_;
    // Ids 1 to 4 ask for that desktop, id 5 for the previous one and id 6 for the preview.
    // prevDesktop_ stays 0 until a first switch, so id 5 does nothing before then; any other id
    // leaves index 0, which the range check drops.
    int index = 0;
    if (id >= 1 && id <= 4)
        index = GetEventIndex(1, s, static_cast<short>(id));
    else if (id == 5 && prevDesktop_ >= 1 && prevDesktop_ <= 4)
        index = GetEventIndex(1, s, prevDesktop_);
    else if (id == 6)
        index = GetEventIndex(3, s, 0);
    if (index >= 1 && index <= kEventCount && events_[index])
        SetEvent(events_[index].get());
}

// ---------------------------------------------------------------------------------------
// Hooked messages

int frmVL::MsgResponse(UINT& /*CurrentMessage*/)
{
    return kResponseAfter;
}

LRESULT frmVL::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd != this->hWnd())
        return 0;
    if (iMsg == WM_HOTKEY)
        HandleHotKey(static_cast<int>(wParam));
    else if (iMsg == WM_COPYDATA)
        OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return 0;
}

void frmVL::OnCopyData(const COPYDATASTRUCT* data)
{
    if (!data || data->cbData == 0 || !data->lpData)
        return;
    // The names are short; anything longer matches none and is not copied at all.
    constexpr DWORD kLongestName = 64;
    if (data->cbData > kLongestName)
        return;
    // The bytes carry no terminator, because cOrskel::Deliver counts only the name, so the string
    // is built from cbData.
    const std::string text(static_cast<const char*>(data->lpData), data->cbData);
    // Only the manager's block is searched, and the first name that matches decides.
    for (int kind = 1; kind <= EventBlockSize(kManagerOwner); ++kind) {
        if (text != GetEventName(EventIndex(kManagerOwner, kind)))
            continue;
        if (kind < kReadReg) {
            // kSwitchToDesktop gives desktop 1, the next kind desktop 2, and so on. Asking for the
            // current desktop changes nothing, so prevDesktop_ keeps naming a different desktop
            // for hot key 5.
            const short n = static_cast<short>(kind - kSwitchToDesktop + 1);
            if (n != curDesktop_) {
                prevDesktop_ = curDesktop_;
                curDesktop_ = n;
                cDesktop* const desks[] = {desk1_.get(), desk2_.get(), desk3_.get(), desk4_.get()};
                if (cDesktop* desk = desks[n - 1])
                    desk->SwitchTo();
            }
        } else if (kind == kReadReg) {
            ReloadHotKeys();
        } else {
            // Every kind after kReadReg unloads the manager, through the posted WM_UNLOADREQUEST
            // handled in the form's own WindowProc.
            PostMessageW(this->hWnd(), WM_UNLOADREQUEST, 0, 0);
        }
        return;
    }
}
