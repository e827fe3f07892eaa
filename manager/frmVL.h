// frmVL: the desktop manager's only window, hidden, caption "Velmora 2". Loading it starts
// the system for the user (events, hot keys, desktops and their programs); unloading it
// stops the manager. Hot keys and the relay's WM_COPYDATA reach it through message hooks.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Handles.h"
#include "common/MSubclass.h"
#include "forms/Form.h"
#include "manager/cDesktop.h"

// Starts the error viewer "VelmoraError.exe" from the manager's folder, minimised; every
// failure to do so is ignored.
void ShowErrLog();

class frmVL : public forms::Form, public ISubclass {
public:
    static constexpr int kHotKeyCount = 6;
    // Posted to itself so that unloading never runs inside the hooked message.
    static constexpr UINT WM_UNLOADREQUEST = WM_APP + 1;

    frmVL() = default;

    // Loads the window as the manager does: hidden, off the taskbar, caption "Velmora 2".
    bool LoadManager();

    // Hot keys: read with their defaults, register ids 1 to 6, unregister the registered
    // ones, re-read and re-register the changed pairs.
    void LoadHotKeys();
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void ReloadHotKeys();
    // Signals the switcher of the current desktop for a pressed hot key.
    void HandleHotKey(int id);
    // Index into the event table for (kind, switcher, number); switcher 5 is the manager.
    static short GetEventIndex(int kind, short switcher, short number);

    // Creates the 54 events (start-up step); false after logging the first that failed.
    bool CreateEvents();

    // True when start-up failed and the window unloaded itself; the program then ends with a
    // non-zero code.
    bool StartFailed() const { return startFailed_; }
    short CurDesktop() const { return curDesktop_; }
    short PrevDesktop() const { return prevDesktop_; }
    short HotKey(int id) const { return keys_[id]; }
    short HotKeyModifiers(int id) const { return modifiers_[id]; }
    std::int32_t HotKeyRegistered(int id) const { return registered_[id]; }
    HANDLE EventHandle(int index) const { return events_[index].get(); }

    // ISubclass: WM_HOTKEY and WM_COPYDATA; the window's own procedure runs after.
    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    // Routes WM_HOTKEY, then WM_COPYDATA, to this object; false (logged) when it cannot.
    bool HookMessages();
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool BringUpDesktops();
    void OnCopyData(const COPYDATASTRUCT* data);
    bool ReadHotKeyPair(int id, short& key, short& modifiers) const;
    static std::wstring HotKeyText(short modifiers, short key);

    std::array<UniqueHandle, 55> events_;  // 1 to 54, as the event table
    std::unique_ptr<cDesktop> desk1_, desk2_, desk3_, desk4_;
    short curDesktop_ = 1;
    short prevDesktop_ = 0;
    std::array<short, kHotKeyCount + 1> keys_{};
    std::array<short, kHotKeyCount + 1> modifiers_{};
    std::array<std::int32_t, kHotKeyCount + 1> registered_{};
    bool hooked_ = false;
    bool startFailed_ = false;
};
