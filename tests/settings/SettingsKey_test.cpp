// Loading and saving the settings against a scratch HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <winternl.h>

#include "common/HotKeyName.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "settings/SettingsKey.h"
#include "settings/ShortCutKeys.h"
#include "tests/settings/NoSystem.h"
#include "tests/settings/ScratchCurrentUser.h"

// Declared here so that Put can write a value's bytes exactly as given; a status of 0 means
// success.
extern "C" NTSTATUS NTAPI NtSetValueKey(HANDLE key, PUNICODE_STRING name, ULONG titleIndex, ULONG type, PVOID data,
                                         ULONG bytes);

namespace {

class SettingsKeyTest : public ScratchCurrentUser {
protected:
    // Opens the settings key under the scratch root, creating it if needed; each caller takes
    // ownership of the handle through UniqueKey.
    HKEY Settings()
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyW(root_, L"Software\\Velmora", &key), ERROR_SUCCESS);
        return key;
    }
    // Exactly these bytes, with no terminator added on the way.
    void Put(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        UniqueKey key(Settings());
        std::wstring n(name);
        // UNICODE_STRING lengths are in bytes and count no terminator; n keeps the name's storage
        // alive for the call.
        UNICODE_STRING us{static_cast<USHORT>(n.size() * 2), static_cast<USHORT>(n.size() * 2), n.data()};
        ASSERT_EQ(NtSetValueKey(key.get(), &us, 0, type, const_cast<void*>(data), bytes), 0);
    }
    void PutDword(const wchar_t* name, std::uint32_t v) { Put(name, REG_DWORD, &v, 4); }

    struct Stored {
        DWORD type = 0;
        std::vector<std::uint8_t> bytes;
    };
    Stored Raw(const wchar_t* name)
    {
        UniqueKey key(Settings());
        Stored s;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key.get(), name, nullptr, &s.type, nullptr, &size), ERROR_SUCCESS) << name;
        s.bytes.resize(size);
        RegQueryValueExW(key.get(), name, nullptr, nullptr, s.bytes.data(), &size);
        return s;
    }

};

// Default key codes for the six slots, in the order Desktop1Key to Desktop4Key, PrevDesktopKey,
// ShowPrevWinKey. Each default has modifiers 3, which ShortCutCaption shows as CTRL + ALT.
const std::int16_t kDefaultKeys[] = {97, 98, 99, 100, 8, 107};

TEST_F(SettingsKeyTest, AnEmptyRegistryGivesEveryDefault)
{
    // The arrays start with values that no default has, so the read must overwrite every slot.
    ShortCutKeys.fill(1);
    ShortCutMods.fill(0);
    ReadShortCutSlots();
    for (int s = 0; s < kShortCutSlots; ++s) {
        EXPECT_EQ(ShortCutKeys[s], kDefaultKeys[s]);
        EXPECT_EQ(ShortCutMods[s], 3);
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(ReadDesktopName(n), L"Desktop " + std::to_wstring(n));
    // Modifiers 1 add ALT, 2 add CTRL and 3 add both with CTRL first; 0 gives the key name alone.
    EXPECT_EQ(ShortCutCaption(97, 3), L"CTRL + ALT + " + HotKeyName(97));
    EXPECT_EQ(ShortCutCaption(65, 0), HotKeyName(65));
    EXPECT_EQ(ShortCutCaption(65, 1), L"ALT + " + HotKeyName(65));
    EXPECT_EQ(ShortCutCaption(65, 2), L"CTRL + " + HotKeyName(65));
}

TEST_F(SettingsKeyTest, BadStoredValuesFallBackToTheDefaults)
{
    const std::uint8_t two[2] = {65, 0};
    const std::uint8_t eight[8] = {65, 0, 0, 0, 0, 0, 0, 0};
    const wchar_t text[] = L"65";
    // Slot 1: its key is fine but its modifier is missing, so the key is dropped with it.
    PutDword(L"Desktop1Key", 65);
    // Slot 2: a text where a number belongs.
    Put(L"Desktop2Key", REG_SZ, text, sizeof text);
    PutDword(L"Desktop2KeyMod", 1);
    // Slot 3: a number of two bytes. Slot 4: one of eight.
    Put(L"Desktop3Key", REG_DWORD, two, sizeof two);
    PutDword(L"Desktop3KeyMod", 1);
    Put(L"Desktop4Key", REG_DWORD, eight, sizeof eight);
    PutDword(L"Desktop4KeyMod", 1);
    // Slot 5: a number the 16-bit table cannot hold.
    PutDword(L"PrevDesktopKey", 0x10041);
    PutDword(L"PrevDesktopKeyMod", 1);
    // Slot 6: a good pair, with modifiers 0.
    PutDword(L"ShowPrevWinKey", 65);
    PutDword(L"ShowPrevWinKeyMod", 0);

    // Each slot needs both of its values, each a four-byte REG_DWORD whose number fits in a 16-bit
    // key. Any failure resets the whole slot, key and modifiers, to its default.
    ReadShortCutSlots();
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_EQ(ShortCutKeys[s], kDefaultKeys[s]);
        EXPECT_EQ(ShortCutMods[s], 3);
    }
    // Modifiers 0 are a valid stored value, not treated as missing.
    EXPECT_EQ(ShortCutKeys[5], 65);
    EXPECT_EQ(ShortCutMods[5], 0);
}

TEST_F(SettingsKeyTest, StoredNamesReadBackAsTheReaderGivesThem)
{
    const wchar_t odd[] = L"Work\0";              // our own form: characters, NUL, one zero byte
    // This writes 11 bytes: five UTF-16 units followed by one zero byte, the layout WriteRegValue
    // produces.
    Put(L"Desktop1Name", REG_SZ, odd, 2 * 5 + 1);
    const wchar_t expand[] = L"%a%";
    Put(L"Desktop2Name", REG_EXPAND_SZ, expand, sizeof expand);
    const std::uint8_t zero = 0;
    Put(L"Desktop3Name", REG_SZ, &zero, 1);       // an emptied box
    const std::uint32_t number = 5;
    Put(L"Desktop4Name", REG_DWORD, &number, 4);

    // The reader returns the stored NUL as part of the name. A REG_EXPAND_SZ or a number falls
    // back to the default, while a lone zero byte is a stored empty name rather than a missing
    // one.
    EXPECT_EQ(ReadDesktopName(1), std::wstring(L"Work\0", 5));
    EXPECT_EQ(ReadDesktopName(2), L"Desktop 2");
    EXPECT_EQ(ReadDesktopName(3), L"");
    EXPECT_EQ(ReadDesktopName(4), L"Desktop 4");
}

TEST_F(SettingsKeyTest, SavingCreatesTheKeyAndWritesSixteenValuesExactly)
{
    // The second name is empty, the third has two % signs around "x", and the fourth has a single
    // % sign.
    const std::array<std::wstring, 4> names = {std::wstring(L"Mail\0", 5), L"", std::wstring(L"%x% y%\0", 7),
                                               std::wstring(L"50%\0", 4)};
    const std::int16_t keys[] = {65, 66, 67, 68, 8, 107};
    const std::int16_t mods[] = {1, 2, 3, 0, 3, 3};
    for (int s = 0; s < kShortCutSlots; ++s) {
        ShortCutKeys[s] = keys[s];
        ShortCutMods[s] = mods[s];
    }
    // Writes the four names and the six key/modifier pairs.
    WriteSettings(names);

    for (int n = 1; n <= 4; ++n) {
        const std::wstring& name = names[n - 1];
        const Stored s = Raw((L"Desktop" + std::to_wstring(n) + L"Name").c_str());
        EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ)) << "a name with two % signs is still REG_SZ";
        std::vector<std::uint8_t> expected(reinterpret_cast<const std::uint8_t*>(name.data()),
                                           reinterpret_cast<const std::uint8_t*>(name.data()) + name.size() * 2);
        expected.push_back(0);
        // The layout is the same as WriteRegValue's text: the name's units, including any trailing
        // NUL it carries, then one zero byte. The empty name is stored as the single zero byte.
        EXPECT_EQ(s.bytes, expected);
        EXPECT_EQ(ReadDesktopName(n), name) << "every name reads back as written";
    }
    const wchar_t* values[] = {L"Desktop1Key", L"Desktop2Key", L"Desktop3Key", L"Desktop4Key", L"PrevDesktopKey",
                               L"ShowPrevWinKey"};
    for (int s = 0; s < kShortCutSlots; ++s) {
        const Stored key = Raw(values[s]);
        const Stored mod = Raw((std::wstring(values[s]) + L"Mod").c_str());
        EXPECT_EQ(key.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(mod.type, static_cast<DWORD>(REG_DWORD));
        // Every key and modifier here is below 256, so only the low byte is non-zero.
        EXPECT_EQ(key.bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(keys[s]), 0, 0, 0}));
        EXPECT_EQ(mod.bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(mods[s]), 0, 0, 0}));
    }
    UniqueKey key(Settings());
    DWORD count = 0;
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    // 4 names + 6 keys + 6 modifiers = 16, so WriteSettings writes nothing else into the key.
    EXPECT_EQ(count, 16u);

    // And back again, as the next start of the window reads them.
    ShortCutKeys.fill(0);
    ShortCutMods.fill(0);
    ReadShortCutSlots();
    for (int s = 0; s < kShortCutSlots; ++s) {
        EXPECT_EQ(ShortCutKeys[s], keys[s]);
        EXPECT_EQ(ShortCutMods[s], mods[s]);
    }
}

TEST(SettingsEvents, SavingSetsTheFiveReadEventsAndNoOther)
{
    // The events below are named and visible to other processes, so this check runs only when
    // SKIP_WHILE_A_SYSTEM_RUNS lets it.
    SKIP_WHILE_A_SYSTEM_RUNS();
    InitEventNames();
    std::vector<UniqueHandle> events;
    for (int i = 1; i <= kEventCount; ++i)
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    SignalSettingsChanged();
    for (int i = 1; i <= kEventCount; ++i) {
        const bool wanted = i == 9 || i == 21 || i == 33 || i == 45 || i == 53;
        // A zero timeout tests the state without blocking; each event is waited on once, so the
        // auto-reset clearing it does not matter.
        EXPECT_EQ(WaitForSingleObject(events[i - 1].get(), 0) == WAIT_OBJECT_0, wanted) << GetEventName(i);
    }
    events.clear();
    SignalSettingsChanged();  // nothing runs: nothing to open, nothing reported
}

TEST(ShortCutKeys, EverySlotCountsAsADuplicate)
{
    const std::int16_t keys[] = {97, 98, 99, 100, 8, 107};
    for (int s = 0; s < kShortCutSlots; ++s) {
        ShortCutKeys[s] = keys[s];
        ShortCutMods[s] = 3;
    }
    for (int owner = 1; owner <= kShortCutSlots; ++owner) {
        for (int asking = 1; asking <= kShortCutSlots; ++asking) {
            SCOPED_TRACE(testing::Message() << owner << " asked by " << asking);
            // FindShortCutOwner gives the 1-based slot that holds the key and modifiers, or 0 when
            // only the asking slot holds them. Across the 36 pairs, that means 0 wherever owner
            // equals asker.
            EXPECT_EQ(FindShortCutOwner(keys[owner - 1], 3, asking), owner == asking ? 0 : owner);
        }
    }
    // Key 97 with modifiers 3 belongs to slot 1, but with modifiers 1 no slot holds it.
    EXPECT_EQ(FindShortCutOwner(97, 1, 2), 0) << "other modifiers are another combination";
}

}  // namespace
