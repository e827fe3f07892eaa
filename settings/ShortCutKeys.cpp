/*
 * Holds the shared key and modifier tables and the fixed slot table with its defaults and wording,
 * and builds the captions and messages the recording dialog shows. Out-of-range slot numbers fall
 * back to slot 1.
 */
#include "settings/ShortCutKeys.h"

#include <windows.h>

#include "common/HotKeyName.h"

// Both tables stay zero until ReadShortCutSlots fills them.
std::array<std::int16_t, kShortCutSlots> ShortCutKeys{};
std::array<std::int16_t, kShortCutSlots> ShortCutMods{};

namespace {

// Numeric-pad 1 to 4, Backspace and numeric-pad plus, each with Ctrl and Alt.
constexpr ShortCutSlot kSlots[kShortCutSlots] = {
    {L"Desktop1Key", 97, 3, L"switching to Desktop1 ."},
    {L"Desktop2Key", 98, 3, L"switching to Desktop2 ."},
    {L"Desktop3Key", 99, 3, L"switching to Desktop3 ."},
    {L"Desktop4Key", 100, 3, L"switching to Desktop4 ."},
    {L"PrevDesktopKey", 8, 3, L"switching to the previous desktop."},
    {L"ShowPrevWinKey", 107, 3, L"showing the preview window."},
};

}  // namespace

const ShortCutSlot& ShortCutSlotInfo(int slot)
{
    // A slot outside 1 to 6, such as 0 or 7, reads the first entry.
    return kSlots[(slot >= 1 && slot <= kShortCutSlots ? slot : 1) - 1];
}

std::wstring ShortCutCaption(int key, int mods)
{
    std::wstring text;
    // Mods 3 gives "CTRL + ALT + " and 0 gives no prefix. Any other value, such as 4, also gives
    // only the key's name.
    if (mods == 2 || mods == 3)
        text = L"CTRL + ";
    if (mods == 1 || mods == 3)
        text += L"ALT + ";
    return text + HotKeyName(key);
}

int FindShortCutOwner(int key, int mods, int exceptSlot)
{
    // Every slot counts: two slots with one combination make the manager fail to register one.
    for (int slot = 1; slot <= kShortCutSlots; ++slot) {
        // Passing the slot being recorded as exceptSlot lets it keep its own combination; 0 checks
        // every slot.
        if (slot != exceptSlot && ShortCutKeys[slot - 1] == key && ShortCutMods[slot - 1] == mods)
            return slot;
    }
    return 0;
}

std::wstring RecordPrompt(int slot)
{
    return std::wstring(L"Press a key on the keyboard to record the global shortcut key for ") +
           ShortCutSlotInfo(slot).purpose;
}

std::wstring DuplicateMessage(int slot)
{
    return std::wstring(L"This global keyboard shortcut is already used for ") + ShortCutSlotInfo(slot).purpose;
}
