// The six global hot keys as the settings program holds them between loading and saving:
// slot 1 to 4 switch to desktops 1 to 4, slot 5 to the previous desktop, slot 6 shows the
// preview window. Slot numbers are the manager's hot-key ids.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kShortCutSlots = 6;

// Program-wide tables, index = slot - 1: virtual-key codes and RegisterHotKey modifiers
// (1 Alt, 2 Ctrl, 3 both, 0 none).
extern std::array<std::int16_t, kShortCutSlots> ShortCutKeys;
extern std::array<std::int16_t, kShortCutSlots> ShortCutMods;

struct ShortCutSlot {
    const wchar_t* keyValue;  // registry value of the key; the modifier value adds "Mod"
    std::int16_t defaultKey;
    std::int16_t defaultMods;
    const wchar_t* purpose;   // ends the recording prompt and the duplicate message
};

// Slot 1 to 6.
const ShortCutSlot& ShortCutSlotInfo(int slot);

// "CTRL + ", "ALT + " as the modifiers ask, then the key's name (HotKeyName).
std::wstring ShortCutCaption(int key, int mods);

// The slot (1 to 6), other than exceptSlot, that already holds the combination; 0 for none.
int FindShortCutOwner(int key, int mods, int exceptSlot);

// "Press a key on the keyboard to record the global shortcut key for " and the slot's purpose.
std::wstring RecordPrompt(int slot);
// "This global keyboard shortcut is already used for " and the purpose of the slot holding it.
std::wstring DuplicateMessage(int slot);
