// The error viewer as the user meets it: another program holds one of the manager's hot keys,
// the real manager logs the failure and starts the real VelmoraError.exe, whose window then
// shows the line just written. The log is only ever read here, never rewritten: the manager
// appends to it and the test looks at what was added.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/HotKeyName.h"
#include "tests/support/Screenshot.h"
#include "tests/switcher/SystemFixture.h"

namespace {

using testsupport::ChildrenOf;
using testsupport::PumpUntil;

constexpr int kHeldId = 0x4D;

// The hot key of desktop 4, as the manager will read it: the stored pair, else its default.
void Desktop4HotKey(short& key, short& modifiers)
{
    key = 100;  // keypad 4
    modifiers = MOD_ALT | MOD_CONTROL;
    DWORD storedKey = 0, storedMod = 0, size = sizeof(DWORD);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Velmora", L"Desktop4Key", RRF_RT_REG_DWORD, nullptr, &storedKey,
                     &size) != ERROR_SUCCESS)
        return;
    size = sizeof(DWORD);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Velmora", L"Desktop4KeyMod", RRF_RT_REG_DWORD, nullptr,
                     &storedMod, &size) != ERROR_SUCCESS)
        return;
    key = static_cast<short>(storedKey);
    modifiers = static_cast<short>(storedMod);
}

HWND RichEditIn(HWND window)
{
    HWND found = nullptr;
    EnumChildWindows(
        window,
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(w, cls, 32);
            if (std::wstring(cls) != L"RichEdit20W")
                return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window's text, asked across the process boundary.
std::wstring TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             5000, &got))
        return {};
    text.resize(std::min<size_t>(got, length));
    return text;
}

class ErrorViewerSystem : public systemtest::System {
protected:
    void SetUp() override
    {
        Desktop4HotKey(key_, modifiers_);
        // Held by this thread, as another program would hold it: the manager's own try fails.
        ASSERT_TRUE(RegisterHotKey(nullptr, kHeldId, static_cast<UINT>(modifiers_), static_cast<UINT>(key_)))
            << "the hot key is already taken: " << GetLastError();
        held_ = true;
        System::SetUp();
    }

    void TearDown() override
    {
        if (viewer_) {
            // The viewer ends when its window closes; if it does not, by its id.
            if (viewerWindow_)
                PostMessageW(viewerWindow_, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(viewer_.get(), 10000) != WAIT_OBJECT_0)
                TerminateProcess(viewer_.get(), 99);
        }
        System::TearDown();
        if (held_)
            UnregisterHotKey(nullptr, kHeldId);
    }

    // The error viewer the manager started, or 0.
    DWORD ViewerId() const
    {
        const std::vector<DWORD> ids = ChildrenOf(managerId, L"VelmoraError.exe");
        return ids.empty() ? 0 : ids.front();
    }

    short key_ = 0, modifiers_ = 0;
    bool held_ = false;
    UniqueHandle viewer_;
    HWND viewerWindow_ = nullptr;
};

TEST_F(ErrorViewerSystem, AHotKeyHeldElsewhereBringsUpTheViewerWithTheNewLogLine)
{
    // The manager wrote the line before it started the viewer.
    const std::string log = cliptest::ReadLog();
    ASSERT_GE(log.size(), logBefore.size());
    ASSERT_EQ(log.compare(0, logBefore.size(), logBefore), 0) << "the log lost what it held";
    const std::string reason = "Velmora: Failed to register the following hotkey: " + std::to_string(modifiers_) +
                               " + " + WideToAnsi(HotKeyName(key_));
    const std::string added = log.substr(logBefore.size());
    const size_t at = added.find(reason);
    std::string line;
    if (at != std::string::npos) {
        const size_t start = added.rfind('\n', at);
        line = added.substr(start == std::string::npos ? 0 : start + 1);
        line = line.substr(0, line.find('\r'));
    }
    ASSERT_FALSE(line.empty()) << "not logged: " << reason << "\n" << added;

    DWORD viewerId = 0;
    ASSERT_TRUE(PumpUntil([&] { return (viewerId = ViewerId()) != 0; }, 10000)) << "the viewer was not started";
    viewer_.reset(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, viewerId));
    ASSERT_TRUE(viewer_);
    ASSERT_TRUE(PumpUntil(
        [&] { return (viewerWindow_ = testsupport::FindVisibleWindow(viewerId, L"Velmora2 Errors")) != nullptr; },
        10000))
        << "the viewer shows no window";
    const HWND rich = RichEditIn(viewerWindow_);
    ASSERT_TRUE(rich);

    std::wstring shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            shown = TextOf(rich);
            return shown.find(AnsiToWide(line)) != std::wstring::npos;
        },
        5000))
        << "the new line is not shown: " << WideToAnsi(shown);
    EXPECT_EQ(shown.rfind(L"Velmora2 could not start because of the following errors:", 0), 0u) << WideToAnsi(shown);
    EXPECT_NE(shown.find(ErrLogFolder() + kErrLogFileName), std::wstring::npos);

    // Started minimised; brought up here to be looked at.
    ShowWindow(viewerWindow_, SW_RESTORE);
    SetWindowPos(viewerWindow_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(viewerWindow_);
    PumpUntil([] { return false; }, 800);
    EXPECT_FALSE(testsupport::SaveScreenshot(L"errors_e2e.png").empty());
}

}  // namespace
