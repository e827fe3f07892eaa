// The hot-key dialog under real keys, as a keyboard user meets it: Enter on a focused key
// button of the settings window opens the dialog, and the keys pressed in it are recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "forms/DoEvents.h"
#include "forms/MsgBox.h"
#include "settings/ShortCutKeys.h"
#include "settings/mainWin.h"
#include "tests/settings/ScratchCurrentUser.h"
#include "tests/support/KeyInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// The shown dialog of this process, or null.
HWND ShownDialog()
{
    return testsupport::FindVisibleWindow(GetCurrentProcessId(), L"Record shortcut key");
}

// Waits (on the typing thread) until the dialog is shown or gone.
bool WaitForDialog(bool shown)
{
    for (int waited = 0; waited < 5000; waited += 20) {
        if ((ShownDialog() != nullptr) == shown)
            return true;
        Sleep(20);
    }
    return false;
}

class RecordByKeyboard : public ScratchCurrentUser {
protected:
    void SetUp() override
    {
        ScratchCurrentUser::SetUp();
        // A refusal would show a message box: it is counted, and the dialog stays open.
        forms::SetMsgBoxAnswerer([this](const forms::MsgBoxRequest&) {
            ++messages;
            return IDOK;
        });
        ASSERT_TRUE(window.Open());
        window.Show();
        SetForegroundWindow(window.hWnd());
        testsupport::PumpFor(300);
    }
    void TearDown() override
    {
        if (window.Loaded())
            window.Unload();
        forms::SetMsgBoxAnswerer(nullptr);
        ScratchCurrentUser::TearDown();
    }

    // Runs the settings program's messages, modal dialog included, while `typing` types on its
    // own thread.
    void TypeWhilePumping(const std::function<void()>& typing)
    {
        std::atomic<bool> done{false};
        std::thread typist([&] {
            typing();
            done = true;
        });
        while (!done) {
            forms::DoEvents();
            Sleep(5);
        }
        typist.join();
        testsupport::PumpFor(200);
    }

    mainWin window;
    int messages = 0;
};

TEST_F(RecordByKeyboard, TheEnterThatOpensTheDialogIsNotTheNewKey)
{
    const int slot = 2;
    const HWND button = window.Rec(slot - 1).hWnd();
    const DWORD windowThread = GetCurrentThreadId();
    bool reachedByTab = false;
    TypeWhilePumping([&] {
        // As the help page tells: Tab moves the focus to the key button.
        for (int tab = 0; tab < 16 && !reachedByTab; ++tab) {
            testsupport::TapKey(VK_TAB);
            Sleep(100);
            GUITHREADINFO info{sizeof info};
            reachedByTab = GetGUIThreadInfo(windowThread, &info) && info.hwndFocus == button;
        }
    });
    ASSERT_TRUE(reachedByTab) << "Tab never gave the key button the focus";

    bool opened = false, openAfterItsEnter = false, closedByF7 = false;
    bool reopened = false, openAfterSecondEnter = false, closedByEnter = false;
    int keyAfterF7 = 0;
    TypeWhilePumping([&] {
        testsupport::TapKey(VK_RETURN);  // on the focused key button: a click
        opened = WaitForDialog(true);
        Sleep(500);
        openAfterItsEnter = ShownDialog() != nullptr;
        if (openAfterItsEnter) {
            RECT area{};
            GetWindowRect(ShownDialog(), &area);
            testsupport::SaveScreenshot(L"record_key.png", &area);
        }
        testsupport::TapKey(VK_F7);
        closedByF7 = WaitForDialog(false);
        keyAfterF7 = ShortCutKeys[slot - 1];
        // The key button has the focus again: Enter opens the dialog once more, and an Enter
        // pressed inside it is a key like any other.
        Sleep(300);
        testsupport::TapKey(VK_RETURN);
        reopened = WaitForDialog(true);
        Sleep(500);
        openAfterSecondEnter = ShownDialog() != nullptr;
        testsupport::TapKey(VK_RETURN);
        closedByEnter = WaitForDialog(false);
    });

    EXPECT_TRUE(opened) << "Enter on the focused key button opens the dialog";
    EXPECT_TRUE(openAfterItsEnter) << "the release of the opening Enter was taken as the key";
    EXPECT_TRUE(closedByF7);
    EXPECT_EQ(keyAfterF7, VK_F7);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(openAfterSecondEnter);
    EXPECT_TRUE(closedByEnter) << "Enter pressed in the dialog is recorded";
    EXPECT_EQ(ShortCutKeys[slot - 1], VK_RETURN);
    EXPECT_EQ(ShortCutMods[slot - 1], MOD_CONTROL | MOD_ALT);
    EXPECT_EQ(window.Rec(slot - 1).Caption(), ShortCutCaption(VK_RETURN, MOD_CONTROL | MOD_ALT));
    EXPECT_EQ(messages, 0);
}

}  // namespace
