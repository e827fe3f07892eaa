// The settings window and its hot-key dialog, built in this process against a scratch
// HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "forms/MsgBox.h"
#include "settings/Dialog.h"
#include "settings/SettingsKey.h"
#include "settings/ShortCutKeys.h"
#include "settings/frmSplash.h"
#include "controls/frmFakeToolTip.h"
#include "settings/mainWin.h"
#include "tests/settings/NoSystem.h"
#include "tests/settings/ScratchCurrentUser.h"

namespace {

// A key's messages as the keyboard sends them: a first press (bit 30 clear), then a release
// (bits 30 and 31 set).
constexpr LPARAM kFirstPress = 1;
// A repeat of a key already held: bit 30 says the key was down before this message, bit 31 clear
// says it is still down. The dialog tests show that a run of repeats alone never counts as a fresh
// press.
constexpr LPARAM kRepeat = 1 | (1 << 30);
// The 1LL keeps bit 31 out of an int's sign bit, so the release flags fit into the LPARAM as
// intended.
constexpr LPARAM kRelease = 1 | (1 << 30) | (1LL << 31);

// Both messages go through SendMessageW, so the window has handled the press and the release
// before this returns. A first press followed by its release is the sequence the dialog records.
void PressAndRelease(HWND window, int key)
{
    SendMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), kFirstPress);
    SendMessageW(window, WM_KEYUP, static_cast<WPARAM>(key), kRelease);
}

// Runs over a scratch HKEY_CURRENT_USER. Every message box is answered OK, and its prompt is
// collected in messages, so a test can check what would have been shown without a modal box
// stopping it.
class SettingsWindow : public ScratchCurrentUser {
protected:
    void SetUp() override
    {
        ScratchCurrentUser::SetUp();
        // The answerer captures this, so TearDown must clear it before the fixture and its vector
        // go away.
        forms::SetMsgBoxAnswerer([this](const forms::MsgBoxRequest& r) {
            messages.push_back(r.prompt);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // A test may fail before it closes the window, so it is unloaded here if it is still
        // loaded.
        if (window.Loaded())
            window.Unload();
        forms::SetMsgBoxAnswerer(nullptr);
        ScratchCurrentUser::TearDown();
    }
    // Writes a REG_DWORD value (4 bytes) under the scratch root. The ASSERT only leaves this
    // helper, not the test that called it.
    void PutDword(const wchar_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyW(root_, L"Software\\Velmora", &key), ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
    std::wstring Caption(Qel_StyleButton& b) { return b.Caption(); }

    mainWin window;
    std::vector<std::wstring> messages;
};

// Slot 3 gets a stored key and modifiers, and slot 4 gets a key without its modifier value. The
// captions show that a missing modifier value throws away the stored key as well. Each box's text
// comes back with its terminating L'\0'.
TEST_F(SettingsWindow, LoadsDefaultsAndStoredValues)
{
    PutDword(L"Desktop3Key", 'Q');
    PutDword(L"Desktop3KeyMod", 0);
    PutDword(L"Desktop4Key", 'W');  // its modifier is missing: both defaults
    ASSERT_TRUE(window.Open());
    for (int i = 0; i < 4; ++i) {
        const std::wstring name = L"Desktop " + std::to_wstring(i + 1);
        EXPECT_EQ(window.deskName(i).Methods.TextGet(), name + L'\0');
    }
    EXPECT_EQ(Caption(window.Rec(0)), L"CTRL + ALT + " + ShortCutCaption(97, 0));
    // Stored modifiers of 0 drop the CTRL + ALT prefix that the default slots show.
    EXPECT_EQ(Caption(window.Rec(2)), ShortCutCaption('Q', 0)) << "modifiers 0: the key name alone";
    EXPECT_EQ(Caption(window.Rec(3)), L"CTRL + ALT + " + ShortCutCaption(100, 0));
    EXPECT_EQ(Caption(window.Rec(4)), L"CTRL + ALT + " + ShortCutCaption(8, 0));
    EXPECT_EQ(Caption(window.Rec(5)), L"CTRL + ALT + " + ShortCutCaption(107, 0));
    // Loading, even with a half-stored slot, shows no message box.
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsWindow, SaveWritesTheBoxesAndSignalsTheReaders)
{
    // The named events below would reach a real running system, so the test steps aside while one
    // runs.
    SKIP_WHILE_A_SYSTEM_RUNS();
    ASSERT_TRUE(window.Open());
    // The names must be set up before GetEventName is used.
    InitEventNames();
    std::vector<UniqueHandle> events;
    // These are auto-reset events made before Apply, so a zero-time wait succeeds only if Apply
    // signalled each one. The wait also consumes that signal.
    for (int i : {9, 21, 33, 45, 53})
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    window.deskName(0).Methods.TextSet(L"50% off %now%");
    window.deskName(1).Methods.TextSet(L"");
    window.Apply_Click();
    for (const UniqueHandle& e : events)
        EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(ReadDesktopName(1), std::wstring(L"50% off %now%") + L'\0') << "stored as REG_SZ, so it reads back";
    EXPECT_EQ(ReadDesktopName(2), L"") << "an emptied box stays empty";
    // A box left untouched saves its default name.
    EXPECT_EQ(ReadDesktopName(3), std::wstring(L"Desktop 3") + L'\0');
}

TEST_F(SettingsWindow, TheDialogRecordsOrRefusesAKey)
{
    ASSERT_TRUE(window.Open());
    // A combination some other window holds.
    const HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // While this registration holds Ctrl+Alt+Q, the program's check has to report the combination
    // as taken by another program.
    ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT, 'Q'));

    // The cases run in order against shared state. For example, "slot 2's key, other mods" leaves
    // slot 1 holding key 98 with modifiers 1. The expected values of each case assume the outcomes
    // of the cases before it.
    struct Case {
        const char* what;
        int slot;
        bool ctrl, alt;
        int key;
        std::wstring message;  // empty: none
        bool closes;
        int storedKey, storedMods;  // what the slot holds afterwards
    };
    const std::wstring used = L"This global keyboard shortcut is already used for ";
    const Case cases[] = {
        {"own key", 2, true, true, 98, L"", true, 98, 3},
        {"slot 1's key", 6, true, true, 97, used + L"switching to Desktop1 .", false, 107, 3},
        {"slot 4's key", 1, true, true, 100, used + L"switching to Desktop4 .", false, 97, 3},
        {"slot 5's key", 3, true, true, 8, used + L"switching to the previous desktop.", false, 99, 3},
        {"slot 6's key", 1, true, true, 107, used + L"showing the preview window.", false, 97, 3},
        {"slot 2's key, other mods", 1, false, true, 98, L"", true, 98, 1},
        {"held elsewhere", 4, true, true, 'Q', L"This global keyboard shortcut is already used by another program.",
         false, 100, 3},
        {"no modifiers", 5, false, false, 'W', L"", true, 'W', 0},
        {"escape is a key", 3, false, true, VK_ESCAPE, L"", true, VK_ESCAPE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Dialog dialog(window);
        ASSERT_TRUE(dialog.Open(c.slot));
        // The boxes are set before the key arrives, because the key's handling takes its modifiers
        // from them. Ctrl plus Alt stores 3 and Alt alone stores 1.
        SendMessageW(dialog.CheckCtrl(), BM_SETCHECK, c.ctrl ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(dialog.CheckAlt(), BM_SETCHECK, c.alt ? BST_CHECKED : BST_UNCHECKED, 0);
        PressAndRelease(dialog.hWnd(), c.key);
        EXPECT_EQ(messages.size(), c.message.empty() ? 0u : 1u);
        if (!messages.empty()) {
            EXPECT_EQ(messages[0], c.message);
        }
        // The dialog closes exactly when the key is accepted. A refusal keeps it open so that
        // another key can be tried.
        EXPECT_EQ(!dialog.Loaded(), c.closes);
        EXPECT_EQ(ShortCutKeys[c.slot - 1], c.storedKey);
        EXPECT_EQ(ShortCutMods[c.slot - 1], c.storedMods);
        // The main window's button shows the slot's stored key and modifiers, whether or not the
        // dialog accepted the new key.
        EXPECT_EQ(Caption(window.Rec(c.slot - 1)), ShortCutCaption(c.storedKey, c.storedMods));
        if (dialog.Loaded())
            dialog.Unload();
    }
    // Releases the combination so that it is not left registered after the test.
    UnregisterHotKey(other, 7);
    DestroyWindow(other);
}

// Only a first press (bit 30 clear) followed by the release of that same key records. A release
// whose press came before the dialog opened, or a run of repeats, is ignored.
TEST_F(SettingsWindow, TheDialogTakesOnlyAKeyPressedWhileItWasOpen)
{
    ASSERT_TRUE(window.Open());
    struct Step {
        UINT msg;
        int key;
        LPARAM lParam;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool recorded;  // F7 became slot 2's key and the dialog closed
    };
    const Case cases[] = {
        {"a release alone: the key went down before the dialog opened", {{WM_KEYUP, VK_F7, kRelease}}, false},
        {"a key held since before: only repeats reach the dialog",
         {{WM_KEYDOWN, VK_F7, kRepeat}, {WM_KEYDOWN, VK_F7, kRepeat}, {WM_KEYUP, VK_F7, kRelease}},
         false},
        {"another key's press", {{WM_KEYDOWN, VK_F8, kFirstPress}, {WM_KEYUP, VK_F7, kRelease}}, false},
        {"pressed and released", {{WM_KEYDOWN, VK_F7, kFirstPress}, {WM_KEYUP, VK_F7, kRelease}}, true},
        {"pressed, repeated and released",
         {{WM_KEYDOWN, VK_F7, kFirstPress}, {WM_KEYDOWN, VK_F7, kRepeat}, {WM_KEYUP, VK_F7, kRelease}},
         true},
        {"pressed again after an early release",
         {{WM_KEYUP, VK_F7, kRelease}, {WM_KEYDOWN, VK_F7, kFirstPress}, {WM_KEYUP, VK_F7, kRelease}},
         true},
        {"with Alt held: the system's key messages",
         {{WM_SYSKEYDOWN, VK_F7, kFirstPress | (1 << 29)}, {WM_SYSKEYUP, VK_F7, kRelease | (1 << 29)}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recording case changes slot 2's key, so it is reset to 98 before every case.
        ShortCutKeys[1] = 98;
        Dialog dialog(window);
        ASSERT_TRUE(dialog.Open(2));
        for (const Step& s : c.steps)
            SendMessageW(dialog.hWnd(), s.msg, static_cast<WPARAM>(s.key), s.lParam);
        // VK_F7 is stored even when the system's key messages (bit 29 set, Alt held) carry it.
        EXPECT_EQ(ShortCutKeys[1], c.recorded ? VK_F7 : 98);
        EXPECT_EQ(dialog.Loaded(), !c.recorded);
        if (dialog.Loaded())
            dialog.Unload();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsWindow, TheDialogShowsTheSlotAndItsModifiers)
{
    ASSERT_TRUE(window.Open());
    // With these values, modifiers 1 check only Alt and 2 check only Ctrl. Slots 4 and 5 keep the
    // default 3, which checks both.
    ShortCutMods[0] = 1;
    ShortCutMods[5] = 2;
    struct Case {
        int slot;
        const wchar_t* prompt;
        bool ctrl, alt;
    };
    const std::wstring press = L"Press a key on the keyboard to record the global shortcut key for ";
    const Case cases[] = {
        {1, L"switching to Desktop1 .", false, true},
        {4, L"switching to Desktop4 .", true, true},
        {5, L"switching to the previous desktop.", true, true},
        {6, L"showing the preview window.", true, false},
    };
    for (const Case& c : cases) {
        Dialog dialog(window);
        ASSERT_TRUE(dialog.Open(c.slot));
        wchar_t text[256] = {};
        GetWindowTextW(dialog.Label1(), text, 256);
        EXPECT_EQ(std::wstring(text), press + c.prompt);
        EXPECT_EQ(SendMessageW(dialog.CheckCtrl(), BM_GETCHECK, 0, 0) == BST_CHECKED, c.ctrl);
        EXPECT_EQ(SendMessageW(dialog.CheckAlt(), BM_GETCHECK, 0, 0) == BST_CHECKED, c.alt);
        // Cancel closes the dialog without storing anything.
        dialog.BtnCancel().Click();
        EXPECT_FALSE(dialog.Loaded()) << "Cancel closes it";
    }
    // Slot 1's dialog opened with Alt alone checked, and cancelling it leaves the value 1
    // untouched.
    EXPECT_EQ(ShortCutMods[0], 1) << "cancel stores nothing";
}

TEST_F(SettingsWindow, StartAndShutdownAnswerInTheBalloon)
{
    SKIP_WHILE_A_SYSTEM_RUNS();
    InitEventNames();
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(window.cmdStart().Enabled()) << "nothing runs";
    ASSERT_FALSE(window.cmdStop().Enabled());
    frmFakeToolTip& tip = frmFakeToolTip::DefaultInstance();

    // With no event of the system in place, Stop reports a failure and leaves both buttons as they
    // were.
    window.cmdStop_Click();
    EXPECT_TRUE(tip.Visible());
    EXPECT_EQ(tip.Text(), L"Failed to shutdown parts of Velmora2. (Click to close message)");
    EXPECT_TRUE(window.cmdStart().Enabled()) << "a failure keeps the buttons";
    EXPECT_FALSE(window.cmdStop().Enabled());

    // The system runs (one event is enough to tell): Start says so and swaps the buttons.
    std::vector<UniqueHandle> events;
    // Creating one of the system's events is enough for Start to take the system as running.
    events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(1).c_str()));
    window.cmdStart_Click();
    EXPECT_EQ(tip.Text(), L"Velmora2 is already running. (Click to close message)");
    EXPECT_FALSE(window.cmdStart().Enabled());
    EXPECT_TRUE(window.cmdStop().Enabled());

    // Every shutdown event there: all set, the buttons swap back, no new balloon.
    for (int i : {54, 10, 22, 34, 46})
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    // The balloon is hidden first, so the visibility check after Stop shows whether Stop opened a
    // new one.
    tip.Hide();
    window.cmdStop_Click();
    EXPECT_FALSE(tip.Visible());
    // The loop starts at 1 to skip event 1, which Start's check created, and tests only the five
    // shutdown events.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(WaitForSingleObject(events[i].get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(window.cmdStart().Enabled());
    EXPECT_FALSE(window.cmdStop().Enabled());
}

TEST(Splash, ShowsTheLogoAndItsCloseBoxOnlyHidesIt)
{
    frmSplash splash;
    ASSERT_TRUE(splash.Open());
    EXPECT_TRUE(IsWindowVisible(splash.hWnd()));
    RECT client{};
    GetClientRect(splash.hWnd(), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_EQ(GetPixel(splash.Picture1().hDC(), 1, 1), RGB(255, 255, 255));
    // The splash is 300 by 300 in client pixels. A white corner and a non-white centre show that
    // the logo has been painted.
    EXPECT_NE(GetPixel(splash.Picture1().hDC(), 150, 150), RGB(255, 255, 255)) << "the logo is drawn";

    SendMessageW(splash.hWnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(splash.Loaded()) << "the close box hides, it does not unload";
    EXPECT_FALSE(IsWindowVisible(splash.hWnd()));
    // Shown again so that Finish has something to hide.
    splash.Open();
    splash.Finish();
    EXPECT_FALSE(IsWindowVisible(splash.hWnd()));
    // Unload returns true, unlike the close box, which only hides the form.
    EXPECT_TRUE(splash.Unload()) << "the program's own unload goes ahead";
}

}  // namespace
