// The error viewer as the user meets it: another program holds one of the manager's hot keys,
// the real manager logs the failure and starts the real VelmoraError.exe, whose window then
// shows the log with the line just written. The test starts from a log of its own in the
// prefix's place and puts the prefix's log back afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/HotKeyName.h"
#include "tests/support/ErrLogStandIn.h"
#include "tests/support/Screenshot.h"
#include "tests/switcher/SystemFixture.h"
#include "viewers/forms/Form1.h"

namespace {

using testsupport::ChildrenOf;
using testsupport::PumpUntil;

constexpr int kHeldId = 0x4D;

// The log the test starts from: one earlier entry, with a letter of the 8-bit code page.
constexpr char kEarlierEntry[] = "01.12.2026 08:00:00 Velmora: an earlier caf\xE9 failure\r\n";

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
        prefixLog_ = cliptest::ReadLog();
        standIn_.emplace(kEarlierEntry);
        ASSERT_TRUE(standIn_->Written()) << "the test's own log cannot be written";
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
        if (standIn_) {
            standIn_.reset();
            EXPECT_EQ(cliptest::ReadLog(), prefixLog_) << "the prefix's log was not put back as it was";
        }
    }

    // The error viewer the manager started, or 0.
    DWORD ViewerId() const
    {
        const std::vector<DWORD> ids = ChildrenOf(managerId, L"VelmoraError.exe");
        return ids.empty() ? 0 : ids.front();
    }

    short key_ = 0, modifiers_ = 0;
    bool held_ = false;
    std::string prefixLog_;
    std::optional<testsupport::ErrLogStandIn> standIn_;
    UniqueHandle viewer_;
    HWND viewerWindow_ = nullptr;
};

TEST_F(ErrorViewerSystem, AHotKeyHeldElsewhereBringsUpTheViewerWithTheNewLogLine)
{
    // The manager wrote the line before it started the viewer, behind the test's own log.
    const std::string log = cliptest::ReadLog();
    ASSERT_EQ(logBefore, kEarlierEntry);
    ASSERT_EQ(log.compare(0, logBefore.size(), logBefore), 0) << "the log lost what it held";
    const std::string reason = "Velmora: Failed to register the following hotkey: " + std::to_string(modifiers_) +
                               " + " + WideToAnsi(HotKeyName(key_));
    ASSERT_NE(log.find(reason, logBefore.size()), std::string::npos) << "not logged: " << reason << "\n" << log;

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

    // The heading, the path, then the whole log from its first byte, as far as the manager had
    // written it when the viewer read it: the earlier entry, then the new line. (The window's
    // text, asked from outside, ends its lines in CR LF as the file does.)
    const std::wstring heading = std::wstring(Form1::kHeading) + L"\r\n" +
                                 ErrLogFolder() + kErrLogFileName + L"\r\n";
    std::wstring shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            shown = TextOf(rich);
            return shown.size() > heading.size();
        },
        10000))
        << "the log does not show: " << WideToAnsi(shown);
    ASSERT_EQ(shown.substr(0, heading.size()), heading) << WideToAnsi(shown);
    const std::wstring shownLog = shown.substr(heading.size());
    EXPECT_TRUE(AnsiToWide(cliptest::ReadLog()).starts_with(shownLog)) << WideToAnsi(shownLog);
    EXPECT_EQ(shownLog.rfind(AnsiToWide(kEarlierEntry), 0), 0u) << WideToAnsi(shownLog);
    EXPECT_NE(shownLog.find(AnsiToWide(reason)), std::wstring::npos) << WideToAnsi(shownLog);

    // Started minimised; brought up here to be looked at.
    ShowWindow(viewerWindow_, SW_RESTORE);
    SetWindowPos(viewerWindow_, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(viewerWindow_);
    PumpUntil([] { return false; }, 800);
    EXPECT_FALSE(testsupport::SaveScreenshot(L"errors_e2e.png").empty());
}

}  // namespace
