/*
 * Reads and writes the desktop names and the six slots' key and modifier values under
 * kSettingsKey, and sets the named events that make the running programs read them again.
 * ReadShortCutSlots fills the shared ShortCutKeys and ShortCutMods tables, and WriteSettings
 * stores those tables back together with the names. SignalSettingsChanged only sets events, so the
 * readers find whatever WriteSettings last stored.
 */
#include "settings/SettingsKey.h"

#include <cstdint>
#include <limits>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/Registry.h"
#include "settings/ShortCutKeys.h"
#include "settings/controls/RegistryWrite.h"

namespace {

std::wstring DesktopNameValue(int n)
{
    // For example, n = 3 gives "Desktop3Name".
    return L"Desktop" + std::to_wstring(n) + L"Name";
}

bool ReadTableValue(const std::wstring& name, std::int16_t& target)
{
    RegValue value;
    if (!ReadRegValue(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, value))
        return false;
    // Only reached when the value was read as a REG_DWORD.
    const std::int32_t n = std::get<std::int32_t>(value);
    // The tables hold 16 bits; a larger number did not come from us.
    if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        return false;
    target = static_cast<std::int16_t>(n);
    return true;
}

}  // namespace

std::wstring ReadDesktopName(int n)
{
    RegValue value;
    if (ReadRegValue(HKEY_CURRENT_USER, kSettingsKey, DesktopNameValue(n), REG_SZ, value))
        return std::get<std::wstring>(value);
    // A missing or non-text name falls back to its number, e.g. n = 2 gives "Desktop 2".
    return L"Desktop " + std::to_wstring(n);
}

void ReadShortCutSlots()
{
    for (int slot = 1; slot <= kShortCutSlots; ++slot) {
        const ShortCutSlot& info = ShortCutSlotInfo(slot);
        std::int16_t key = 0;
        std::int16_t mods = 0;
        // A key without its modifier value is thrown away with it.
        if (ReadTableValue(info.keyValue, key) && ReadTableValue(std::wstring(info.keyValue) + L"Mod", mods)) {
            // The tables are indexed by slot - 1, so slot 1 fills element 0.
            ShortCutKeys[slot - 1] = key;
            ShortCutMods[slot - 1] = mods;
        } else {
            // The defaults come as a pair, so a slot never mixes a stored key with a default
            // modifier.
            ShortCutKeys[slot - 1] = info.defaultKey;
            ShortCutMods[slot - 1] = info.defaultMods;
        }
    }
}

void WriteSettings(const std::array<std::wstring, 4>& names)
{
    if (!RegKeyExists(HKEY_CURRENT_USER, kSettingsKey))
        CreateRegKey(HKEY_CURRENT_USER, kSettingsKey);
    // Always REG_SZ: every reader asks for REG_SZ and would drop a name stored as
    // REG_EXPAND_SZ for its default.
    for (int n = 1; n <= 4; ++n)
        WriteRegSZ(HKEY_CURRENT_USER, kSettingsKey, DesktopNameValue(n), names[n - 1]);
    for (int slot = 1; slot <= kShortCutSlots; ++slot) {
        const std::wstring keyValue = ShortCutSlotInfo(slot).keyValue;
        // WriteRegValue takes the type by reference and may rewrite it, so it is set again before
        // each call.
        DWORD type = REG_DWORD;
        WriteRegValue(HKEY_CURRENT_USER, kSettingsKey, keyValue, type, std::int32_t{ShortCutKeys[slot - 1]});
        type = REG_DWORD;
        WriteRegValue(HKEY_CURRENT_USER, kSettingsKey, keyValue + L"Mod", type,
                      std::int32_t{ShortCutMods[slot - 1]});
    }
}

void SignalSettingsChanged()
{
    auto signal = [](int index) {
        // A program that is not running has no event, and its slot is simply skipped.
        UniqueHandle event(::OpenEventA(EVENT_ALL_ACCESS, FALSE, GetEventName(index).c_str()));
        if (event)
            ::SetEvent(event.get());
    };
    // Each switcher's "ReadRegSwitcher" first, then the manager's "ReadReg".
    for (int switcher = 1; switcher <= kSwitcherCount; ++switcher)
        signal(EventIndex(switcher, kReadRegSwitcher));
    signal(EventIndex(kManagerOwner, kReadReg));
}
