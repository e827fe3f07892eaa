// The manager's window in this process: hot-key tables, the event each hot key sets, and
// the rules for the relay's WM_COPYDATA. The window is loaded with its hooks but without
// starting the system (no desktops, no programs).
#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/HotKeyName.h"
#include "manager/frmVL.h"

using namespace mtest;

namespace {

const wchar_t kSettingsKey[] = L"Software\\Velmora";
// Six key and modifier pairs, in the order of hot key ids 1 to 6, as the tests map them
// (Desktop2Key to HotKey(2), ShowPrevWinKey to id 6).
const wchar_t* const kValueNames[] = {
    L"Desktop1Key",    L"Desktop1KeyMod",    L"Desktop2Key",    L"Desktop2KeyMod",
    L"Desktop3Key",    L"Desktop3KeyMod",    L"Desktop4Key",    L"Desktop4KeyMod",
    L"PrevDesktopKey", L"PrevDesktopKeyMod", L"ShowPrevWinKey", L"ShowPrevWinKeyMod",
};

// The key itself is neither created nor removed; deleting a value that is not there fails quietly.
void ClearSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        for (const wchar_t* name : kValueNames)
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// ASSERT_EQ in a void helper only returns from the helper on failure; the calling test goes on
// running.
void WriteDword(const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// The size is in bytes and includes the terminating null: L"118" is (3 + 1) * 2 = 8 bytes, stored
// as REG_SZ to give a value of the wrong type.
void WriteText(const wchar_t* name, const wchar_t* text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// frmVL with its hooks and nothing else of the start-up.
class HookedVL : public frmVL {
protected:
    // Only the message hooks are installed, so Load brings up the window without events or hot
    // keys; each test calls CreateEvents, LoadHotKeys or RegisterHotKeys itself as it needs them.
    void Form_Load() override { HookMessages(); }
};

// The count may differ from the string's length, to send a terminator or a cut-off name;
// SendMessageW returns only after the window has handled the data, so the buffer stays valid for
// the whole call.
LRESULT SendName(HWND window, const std::string& bytes, DWORD count)
{
    COPYDATASTRUCT data{};
    data.cbData = count;
    data.lpData = const_cast<char*>(bytes.data());
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

LRESULT SendName(HWND window, const std::string& name)
{
    return SendName(window, name, static_cast<DWORD>(name.size()));
}

class ManagerWindow : public ::testing::Test {
protected:
    // Settings are cleared before Load so leftover values cannot change the defaults; logStart_
    // marks where this test's log lines begin.
    void SetUp() override
    {
        ClearSettings();
        logPath_ = ErrLogFolder() + kErrLogFileName;
        logStart_ = ReadFileBytes(logPath_).size();
        InitEventNames();
        ASSERT_TRUE(form_.Load(L"Velmora 2"));
    }
    void TearDown() override
    {
        form_.Unload();
        ClearSettings();
    }
    std::string NewLog() const
    {
        std::string all = ReadFileBytes(logPath_);
        // A log that did not grow, or shrank, yields an empty string.
        return all.size() > logStart_ ? all.substr(logStart_) : std::string();
    }

    HookedVL form_;
    std::wstring logPath_;
    size_t logStart_ = 0;
};

std::string Name(const std::string& suffix)
{
    return "Local\\qelware_" + suffix;
}

}  // namespace

// Switcher 5 stands for the names that carry no switcher number, so {1, 5, 2} maps to
// "SwitchToDesktop2"; number 0 is passed for kinds that take no number.
TEST(EventIndex, MapsEachKindToItsEvent)
{
    InitEventNames();
    struct Case {
        int kind;
        short switcher, number;
        const char* suffix;
    } cases[] = {
        {1, 2, 3, "Switcher2SwitchTo3"}, {1, 4, 1, "Switcher4SwitchTo1"}, {2, 3, 1, "Switcher3Update1"},
        {2, 1, 4, "Switcher1Update4"},   {3, 4, 0, "ShowPreviewSwitcher4"}, {4, 2, 0, "ShowPopupSwitcher2"},
        {5, 3, 0, "ShutdownSwitcher3"},  {6, 1, 0, "ReadRegSwitcher1"},    {1, 5, 2, "SwitchToDesktop2"},
        {5, 5, 0, "Shutdown"},           {6, 5, 0, "ReadReg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetEventName(frmVL::GetEventIndex(c.kind, c.switcher, c.number)), Name(c.suffix)) << c.suffix;
}

// A stored pair replaces the default of id 2 (98 with modifiers 3) only when both values are
// REG_DWORD and the key fits in 16 bits; 0x10076 would read as VK_F7 once cut to 16 bits, yet the
// default stays.
TEST_F(ManagerWindow, LoadHotKeysTakesAStoredPairOnlyWhenBothValuesAreGood)
{
    struct Case {
        const char* what;
        std::function<void()> store;
        short key, modifiers;
    } cases[] = {
        {"nothing stored", [] {}, 98, 3},
        {"key without modifiers", [] { WriteDword(L"Desktop2Key", VK_F7); }, 98, 3},
        {"both stored", [] { WriteDword(L"Desktop2Key", VK_F7); WriteDword(L"Desktop2KeyMod", MOD_CONTROL); }, VK_F7, 2},
        {"key of another type", [] { WriteText(L"Desktop2Key", L"118"); WriteDword(L"Desktop2KeyMod", 2); }, 98, 3},
        {"modifiers of another type", [] { WriteDword(L"Desktop2Key", VK_F7); WriteText(L"Desktop2KeyMod", L"2"); }, 98, 3},
        {"key beyond 16 bits", [] { WriteDword(L"Desktop2Key", 0x10076); WriteDword(L"Desktop2KeyMod", 2); }, 98, 3},
    };
    // Default {key, modifiers} for each id, indexed by id - 1.
    const short defaults[][2] = {{97, 3}, {98, 3}, {99, 3}, {100, 3}, {8, 3}, {107, 3}};
    for (const auto& c : cases) {
        ClearSettings();
        c.store();
        form_.LoadHotKeys();
        EXPECT_EQ(form_.HotKey(2), c.key) << c.what;
        EXPECT_EQ(form_.HotKeyModifiers(2), c.modifiers) << c.what;
        // The other ids must keep their defaults, so one stored pair touches no other.
        for (int id : {1, 3, 4, 5, 6}) {
            EXPECT_EQ(form_.HotKey(id), defaults[id - 1][0]) << c.what << ", id " << id;
            EXPECT_EQ(form_.HotKeyModifiers(id), defaults[id - 1][1]) << c.what << ", id " << id;
        }
    }
}

TEST_F(ManagerWindow, EachHotKeySetsTheEventOfTheCurrentDesktopsSwitcher)
{
    ASSERT_TRUE(form_.CreateEvents());
    // The cases run in order and the desktop state carries over: the manager starts on desktop 1
    // with no previous one, and each switchTo moves the current desktop to previous.
    struct Case {
        const char* switchTo;  // delivered first, or nullptr
        int hotKey;
        int expected;          // event index, 0 = none
    } cases[] = {
        {nullptr, 3, 3},   {nullptr, 5, 0},  // no previous desktop yet
        {nullptr, 6, 11},  {nullptr, 7, 0},  {nullptr, 0, 0},
        {"SwitchToDesktop2", 3, 15},         // "Switcher2SwitchTo3"
        {nullptr, 5, 13},                    // back to desktop 1
        {nullptr, 2, 14},                    // its own desktop is passed on too
        {"SwitchToDesktop4", 6, 47},         // "ShowPreviewSwitcher4"
        {nullptr, 5, 38},                    // "Switcher4SwitchTo2"
        {"SwitchToDesktop4", 5, 38},         // the same desktop again changes nothing
    };
    for (const auto& c : cases) {
        if (c.switchTo)
            SendName(form_.hWnd(), Name(c.switchTo));
        SendMessageW(form_.hWnd(), WM_HOTKEY, c.hotKey, 0);
        for (int i = 1; i <= kEventCount; ++i) {
            // Every event is checked, so a hot key that also sets a wrong event fails as well as
            // one that sets none.
            const bool set = WaitForSingleObject(form_.EventHandle(i), 0) == WAIT_OBJECT_0;
            EXPECT_EQ(set, i == c.expected) << "hot key " << c.hotKey << " from desktop " << form_.CurDesktop()
                                            << ": " << GetEventName(i);
        }
    }
}

TEST_F(ManagerWindow, OnlyAnExactEventNameMovesTheCurrentDesktop)
{
    ASSERT_TRUE(form_.CreateEvents());
    const std::string three = Name("SwitchToDesktop3");
    const std::string two = Name("SwitchToDesktop2");
    struct Case {
        const char* what;
        std::string bytes;
        DWORD count;
        short cur, prev;
    } cases[] = {
        {"to 3", three, static_cast<DWORD>(three.size()), 3, 1},
        {"to 3 again", three, static_cast<DWORD>(three.size()), 3, 1},
        {"with its terminator", two, static_cast<DWORD>(two.size() + 1), 3, 1},
        {"other case", "local\\qelware_SwitchToDesktop2", 30, 3, 1},
        {"no prefix", "SwitchToDesktop2", 16, 3, 1},
        {"no bytes", two, 0, 3, 1},
        {"cut short", two, static_cast<DWORD>(two.size() - 1), 3, 1},
        {"to 2", two, static_cast<DWORD>(two.size()), 2, 3},
    };
    EXPECT_EQ(form_.CurDesktop(), 1);
    EXPECT_EQ(form_.PrevDesktop(), 0);
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        // The appended null gives the "with its terminator" case, count size + 1, a real byte to
        // read.
        bytes.push_back('\0');
        EXPECT_EQ(SendName(form_.hWnd(), bytes, c.count), 0) << c.what;
        EXPECT_EQ(form_.CurDesktop(), c.cur) << c.what;
        EXPECT_EQ(form_.PrevDesktop(), c.prev) << c.what;
    }
}

TEST_F(ManagerWindow, ShutdownUnloadsTheWindowAndGivesBackTheKeys)
{
    ASSERT_TRUE(form_.CreateEvents());
    form_.LoadHotKeys();
    HotKeyOwner probe;
    // Key 107 with Alt+Ctrl is id 6's default: free before RegisterHotKeys, held after, and free
    // again once shutdown has given it back.
    ASSERT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, 107));
    form_.RegisterHotKeys();
    for (int id = 1; id <= 6; ++id)
        ASSERT_NE(form_.HotKeyRegistered(id), 0) << id;
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, 107));

    EXPECT_EQ(SendName(form_.hWnd(), Name("Shutdown")), 0);
    // The window goes away only after the message has been handled, so messages are pumped until
    // hWnd() turns null.
    EXPECT_TRUE(PumpUntil([&] { return form_.hWnd() == nullptr; }, 2000));
    EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, 107));
    EXPECT_EQ(form_.EventHandle(54), nullptr);
    EXPECT_EQ(NewLog().find("Velmora"), std::string::npos) << NewLog();
}

TEST_F(ManagerWindow, ReadRegReregistersOnlyTheChangedPairs)
{
    form_.LoadHotKeys();
    form_.RegisterHotKeys();
    HotKeyOwner probe;
    WriteDword(L"Desktop2Key", VK_F10);
    WriteDword(L"Desktop2KeyMod", MOD_ALT | MOD_CONTROL);
    // Id 4's stored pair equals its default and must stay registered; id 1's key of the wrong type
    // leaves 97 held.
    WriteDword(L"Desktop4Key", 100);  // the stored pair equals the current one
    WriteDword(L"Desktop4KeyMod", 3);
    WriteText(L"Desktop1Key", L"unreadable");
    WriteDword(L"Desktop1KeyMod", 3);

    form_.ReloadHotKeys();
    EXPECT_EQ(form_.HotKey(2), VK_F10);
    EXPECT_NE(form_.HotKeyRegistered(2), 0);
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, VK_F10));
    // The old key of id 2 has been given back once the new one is taken.
    EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, 98));
    // An unreadable pair keeps what it had; no default is put in its place.
    EXPECT_EQ(form_.HotKey(1), 97);
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, 97));
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, 100));
    EXPECT_EQ(NewLog().find("Velmora"), std::string::npos) << NewLog();
}

TEST_F(ManagerWindow, AKeyLostBehindTheManagersBackTakesItsNewPairAndIsNoFailure)
{
    form_.LoadHotKeys();
    form_.RegisterHotKeys();
    // Hot keys 3 and 5 are gone behind the manager's back: unregistering them answers
    // "not registered".
    ASSERT_TRUE(UnregisterHotKey(form_.hWnd(), 3));
    ASSERT_TRUE(UnregisterHotKey(form_.hWnd(), 5));
    // Only id 3 changes; id 5 stays unchanged and is left unregistered.
    WriteDword(L"Desktop3Key", VK_F11);
    WriteDword(L"Desktop3KeyMod", MOD_ALT | MOD_CONTROL);
    form_.ReloadHotKeys();
    EXPECT_EQ(form_.HotKey(3), VK_F11);
    EXPECT_NE(form_.HotKeyRegistered(3), 0);
    HotKeyOwner probe;
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, VK_F11)) << "the new pair must be registered";
    EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, 99));

    // Giving back every key at the end does not report the one that was already gone.
    form_.UnregisterHotKeys();
    EXPECT_EQ(NewLog().find("Failed to unregister"), std::string::npos) << NewLog();
    EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, VK_F11));
}

TEST_F(ManagerWindow, ANewPairHeldElsewhereIsLoggedAndLeftUnregistered)
{
    form_.LoadHotKeys();
    form_.RegisterHotKeys();
    HotKeyOwner other;
    // Id 1 here belongs to the other window and is unrelated to the form's id 1.
    ASSERT_TRUE(other.Take(1, MOD_ALT | MOD_CONTROL, VK_F12));
    WriteDword(L"ShowPrevWinKey", VK_F12);
    WriteDword(L"ShowPrevWinKeyMod", MOD_ALT | MOD_CONTROL);
    form_.ReloadHotKeys();
    // The log line is written as ANSI text ending in "\r\n"; the 3 is the modifier value,
    // Alt+Ctrl.
    const std::string line =
        WideToAnsi(L"Velmora: Failed to register the following hotkey: 3 + " + HotKeyName(VK_F12) + L"\r\n");
    EXPECT_NE(NewLog().find(line), std::string::npos) << NewLog();
    EXPECT_EQ(form_.HotKeyRegistered(6), 0);
    EXPECT_TRUE(other.Free(MOD_ALT | MOD_CONTROL, 107)) << "the old key must be given back";

    // A later reload that finds the pair changed registers it.
    other.Release(1);
    // Only the key is rewritten; the modifiers stored earlier still make the pair Alt+Ctrl, so it
    // differs from the failed F12 pair and is registered.
    WriteDword(L"ShowPrevWinKey", VK_F8);
    form_.ReloadHotKeys();
    EXPECT_NE(form_.HotKeyRegistered(6), 0);
    EXPECT_FALSE(other.Free(MOD_ALT | MOD_CONTROL, VK_F8));
}
