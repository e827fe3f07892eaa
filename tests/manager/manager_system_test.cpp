// The manager as a whole: the real Velmora2.exe and Orskel.exe, run from a scratch folder
// (with a blank in its name) beside doubles of the switcher and the error viewer. The tests
// observe it from outside: events, hot keys, what each switcher double receives, the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "ManagerTestSupport.h"
#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/HotKeyName.h"
#include "common/WinAPIError.h"
#include "common/WindowMark.h"

using namespace mtest;

namespace {

const wchar_t kSettingsKey[] = L"Software\\Velmora";
const int kDefaultKeys[] = {97, 98, 99, 100, 8, 107};

class ManagerSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEventNames();
        for (int i = 1; i <= kEventCount; ++i)
            ASSERT_FALSE(EventExists(i)) << "a system is still running: " << GetEventName(i);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int counter = 0;
        parent_ = std::wstring(temp) + L"vmtest" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter);
        folder_ = parent_ + L"\\Velmora run";
        CreateDirectoryW(parent_.c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // A program the parent folder would offer to an unquoted command line.
        CopyFileW((BinFolder() + L"\\manager_viewer_double.exe").c_str(), (parent_ + L"\\Velmora.exe").c_str(), FALSE);
        Install(L"Velmora2.exe", L"Velmora2.exe");
        Install(L"Orskel.exe", L"Orskel.exe");
        Install(L"manager_switcher_double.exe", L"Tarvel.exe");
        Install(L"manager_viewer_double.exe", L"VelmoraError.exe");
        logPath_ = ErrLogFolder() + kErrLogFileName;
        logStart_ = ReadFileBytes(logPath_).size();
        ClearSettings();
    }

    void TearDown() override
    {
        if (manager_.id != 0) {
            StopSystem();
            // Whatever did not end by the system's own events is ended by its id.
            for (DWORD id : ChildrenOf(manager_.id))
                EndById(id);
            if (!Ended(manager_, 0))
                EndById(manager_.id);
        }
        ClearSettings();
        EXPECT_TRUE(ReadFileBytes(parent_ + L"\\viewer.log").empty())
            << "a program was started through an unquoted path";
        // A program that has just ended may still hold its file for a moment.
        for (int attempt = 0; attempt < 30 && GetFileAttributesW(parent_.c_str()) != INVALID_FILE_ATTRIBUTES; ++attempt) {
            RemoveTree(parent_);
            Sleep(100);
        }
    }

    void Install(const std::wstring& from, const std::wstring& as)
    {
        ASSERT_TRUE(CopyFileW((BinFolder() + L"\\" + from).c_str(), (folder_ + L"\\" + as).c_str(), FALSE))
            << std::string(from.begin(), from.end());
    }

    static void RemoveTree(const std::wstring& dir)
    {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(dir + L"\\" + name);
                else
                    DeleteFileW((dir + L"\\" + name).c_str());
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(dir.c_str());
    }

    static void ClearSettings()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"Desktop1Key");
            RegDeleteValueW(key, L"Desktop1KeyMod");
            RegCloseKey(key);
        }
    }

    static void WriteSetting(const wchar_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }

    // Starts the manager and waits until it has started the programs of all four desktops.
    void StartManager(bool expectFullStart = true)
    {
        manager_ = StartProcess(folder_ + L"\\Velmora2.exe", L"\"" + folder_ + L"\\Velmora2.exe\"");
        ASSERT_TRUE(manager_.handle);
        if (!expectFullStart)
            return;
        // The four start apart, so the last one started says nothing of the others; and a
        // desktop's relay is started after its switcher, so a started switcher says nothing of it.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return ManagerWindow() != nullptr && Started(1) && Started(2) && Started(3) && Started(4) &&
                       ChildrenOf(manager_.id).size() >= 9;
            },
            20000))
            << "the manager did not bring up its desktops";
    }

    HWND ManagerWindow() const { return FindMarkedWindow(kManagerOwner, manager_.id); }

    std::vector<std::string> SwitcherLog(int n) const
    {
        return Lines(ReadFileBytes(folder_ + L"\\switcher" + std::to_wstring(n) + L".log"));
    }

    bool Started(int n) const
    {
        for (const auto& line : SwitcherLog(n)) {
            if (line.rfind("start ", 0) == 0)
                return true;
        }
        return false;
    }

    // The event names switcher n has received, in order; every byte count must match.
    std::vector<std::string> Received(int n) const
    {
        std::vector<std::string> names;
        for (const auto& line : SwitcherLog(n)) {
            if (line.rfind("data ", 0) != 0)
                continue;
            const size_t open = line.find(" [");
            const std::string count = line.substr(5, open - 5);
            std::string bytes = line.substr(open + 2, line.size() - open - 3);
            EXPECT_EQ(std::to_string(bytes.size()), count) << line;
            names.push_back(bytes);
        }
        return names;
    }

    bool WaitReceived(int n, size_t count, DWORD timeoutMs = 5000) const
    {
        return PumpUntil([&] { return Received(n).size() >= count; }, timeoutMs);
    }

    void HotKey(int id) const { PostMessageW(ManagerWindow(), WM_HOTKEY, id, 0); }

    void SetNamed(const std::string& suffix) const
    {
        UniqueHandle h(OpenEventA(EVENT_MODIFY_STATE, FALSE, ("Local\\qelware_" + suffix).c_str()));
        ASSERT_TRUE(h) << suffix;
        SetEvent(h.get());
    }

    // Makes d the manager's current desktop through the relay, then waits until a preview
    // hot key reaches switcher d, which proves the manager has taken the switch.
    void GoTo(int d)
    {
        SetNamed("SwitchToDesktop" + std::to_string(d));
        const std::string probe = "Local\\qelware_ShowPreviewSwitcher" + std::to_string(d);
        for (int attempt = 0; attempt < 50; ++attempt) {
            const auto before = Received(d);
            const size_t seen = std::count(before.begin(), before.end(), probe);
            HotKey(6);
            if (PumpUntil(
                    [&] {
                        auto now = Received(d);
                        return static_cast<size_t>(std::count(now.begin(), now.end(), probe)) > seen;
                    },
                    300))
                return;
        }
        FAIL() << "the manager never took desktop " << d;
    }

    std::string NewLog() const
    {
        std::string all = ReadFileBytes(logPath_);
        return all.size() > logStart_ ? all.substr(logStart_) : std::string();
    }

    std::vector<std::string> ViewerMarks() const { return Lines(ReadFileBytes(folder_ + L"\\viewer.log")); }

    // Stops the system through its own events and waits for every process it started.
    bool StopSystem()
    {
        if (!manager_.handle)
            return true;
        const auto children = ChildrenOf(manager_.id);
        for (int n = 1; n <= 4; ++n) {
            UniqueHandle h(OpenEventA(EVENT_MODIFY_STATE, FALSE, ("Local\\qelware_ShutdownSwitcher" + std::to_string(n)).c_str()));
            if (h)
                SetEvent(h.get());
        }
        UniqueHandle stop(OpenEventA(EVENT_MODIFY_STATE, FALSE, "Local\\qelware_Shutdown"));
        if (stop)
            SetEvent(stop.get());
        bool allEnded = Ended(manager_, 10000);
        for (DWORD id : children) {
            for (int i = 0; i < 100 && ProcessAlive(id); ++i)
                Sleep(100);
            allEnded = allEnded && !ProcessAlive(id);
        }
        return allEnded;
    }

    std::wstring parent_, folder_, logPath_;
    size_t logStart_ = 0;
    Process manager_;
};

TEST_F(ManagerSystem, StartUpCreatesTheEventsStartsEveryDesktopAndHoldsTheHotKeys)
{
    StartManager();
    for (int i = 1; i <= kEventCount; ++i)
        EXPECT_TRUE(EventExists(i)) << GetEventName(i);

    // Each switcher runs on its own desktop and sees " " and its number.
    const char* desktops[] = {"Default", "desk2", "desk3", "desk4"};
    for (int n = 1; n <= 4; ++n) {
        const auto log = SwitcherLog(n);
        ASSERT_FALSE(log.empty());
        std::istringstream first(log[0]);
        std::string word, pid, desk;
        first >> word >> pid >> desk;
        EXPECT_EQ(desk, desktops[n - 1]);
        EXPECT_NE(log[0].find("[ " + std::to_string(n) + "]"), std::string::npos) << log[0];
    }
    // Five relays and four switchers, and nothing else.
    EXPECT_EQ(ChildrenOf(manager_.id).size(), 9u);

    // Each desktop's relay serves its own switcher.
    for (int n = 1; n <= 4; ++n)
        SetNamed("ReadRegSwitcher" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(WaitReceived(n, 1)) << n;
        EXPECT_EQ(Received(n), std::vector<std::string>{"Local\\qelware_ReadRegSwitcher" + std::to_string(n)});
    }

    HotKeyOwner probe;
    for (int key : kDefaultKeys)
        EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, key)) << "hot key " << key << " is not held";

    EXPECT_TRUE(ViewerMarks().empty());
    EXPECT_EQ(NewLog().find("Velmora"), std::string::npos) << NewLog();
}

TEST_F(ManagerSystem, HotKeysSignalTheSwitcherOfTheCurrentDesktop)
{
    StartManager();
    struct Step {
        int desktop;  // made current before the keys are pressed
        int previous; // 0: none yet
    } steps[] = {{1, 0}, {3, 1}, {2, 3}, {4, 2}, {1, 4}};
    bool first = true;
    for (const auto& step : steps) {
        const int d = step.desktop;
        if (!first)
            GoTo(d);
        first = false;
        PumpFor(200);  // probes sent before the switch was taken land first
        SCOPED_TRACE("current desktop " + std::to_string(d));
        std::map<int, size_t> others;
        for (int n = 1; n <= 4; ++n)
            others[n] = Received(n).size();

        const size_t before = Received(d).size();
        for (int id = 1; id <= 4; ++id)
            HotKey(id);
        ASSERT_TRUE(WaitReceived(d, before + 4));
        PumpFor(200);
        auto got = Received(d);
        std::vector<std::string> fresh(got.begin() + before, got.end());
        std::sort(fresh.begin(), fresh.end());
        std::vector<std::string> expected;
        for (int k = 1; k <= 4; ++k)
            expected.push_back("Local\\qelware_Switcher" + std::to_string(d) + "SwitchTo" + std::to_string(k));
        EXPECT_EQ(fresh, expected);

        // Hot key 5 goes to the desktop left behind, or nowhere; hot key 6 asks for the preview.
        HotKey(5);
        HotKey(6);
        std::vector<std::string> tail;
        if (step.previous != 0)
            tail.push_back("Local\\qelware_Switcher" + std::to_string(d) + "SwitchTo" + std::to_string(step.previous));
        tail.push_back("Local\\qelware_ShowPreviewSwitcher" + std::to_string(d));
        ASSERT_TRUE(WaitReceived(d, before + 4 + tail.size()));
        PumpFor(200);
        got = Received(d);
        EXPECT_EQ(std::vector<std::string>(got.begin() + before + 4, got.end()), tail);

        for (int n = 1; n <= 4; ++n) {
            if (n != d) {
                EXPECT_EQ(Received(n).size(), others[n]) << "switcher " << n << " was signalled";
            }
        }
    }
}

TEST_F(ManagerSystem, ReadRegReregistersAChangedHotKey)
{
    StartManager();
    HotKeyOwner probe;
    ASSERT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, VK_F9));
    WriteSetting(L"Desktop1Key", VK_F9);
    WriteSetting(L"Desktop1KeyMod", MOD_ALT | MOD_CONTROL);
    SetNamed("ReadReg");
    // Probing a key registers it for a moment, so the new key is probed only once the manager
    // has given back the old one: it registers the new key in the same step.
    EXPECT_TRUE(PumpUntil([&] { return probe.Free(MOD_ALT | MOD_CONTROL, 97); }, 10000))
        << "the old key was not given back";
    PumpFor(300);
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, VK_F9)) << "the new key was not registered";
    // The others are untouched.
    EXPECT_FALSE(probe.Free(MOD_ALT | MOD_CONTROL, 98));

    // The changed key is hot key 1: it still asks switcher 1 for desktop 1.
    const size_t before = Received(1).size();
    HotKey(1);
    ASSERT_TRUE(WaitReceived(1, before + 1));
    EXPECT_EQ(Received(1).back(), "Local\\qelware_Switcher1SwitchTo1");
    EXPECT_TRUE(ViewerMarks().empty());
}

TEST_F(ManagerSystem, ShutdownEndsTheManagerFreesTheKeysAndLeavesNoProcess)
{
    StartManager();
    const auto children = ChildrenOf(manager_.id);
    ASSERT_EQ(children.size(), 9u);
    EXPECT_TRUE(StopSystem()) << "a process of the system is still running";
    EXPECT_EQ(ExitCode(manager_), 0u);
    HotKeyOwner probe;
    for (int key : kDefaultKeys)
        EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, key)) << "hot key " << key << " still held";
    for (int n = 1; n <= 4; ++n) {
        const auto log = SwitcherLog(n);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "end") << "switcher " << n;
    }
    EXPECT_TRUE(ViewerMarks().empty());
}

TEST_F(ManagerSystem, AHotKeyHeldElsewhereIsLoggedAndTheViewerStarts)
{
    HotKeyOwner other;
    ASSERT_TRUE(other.Take(1, MOD_ALT | MOD_CONTROL, 99));
    StartManager();
    ASSERT_TRUE(PumpUntil([&] { return !ViewerMarks().empty(); }, 5000)) << "the viewer was not started";
    const std::string expected =
        WideToAnsi(L"Velmora: Failed to register the following hotkey: 3 + " + HotKeyName(99) + L"\r\n");
    EXPECT_NE(NewLog().find(expected), std::string::npos) << NewLog();
    EXPECT_EQ(NewLog().find("Failed to register the following hotkey: 3 + " + WideToAnsi(HotKeyName(98))),
              std::string::npos);
    // Started once, by its full path, with no argument.
    EXPECT_EQ(ViewerMarks(), std::vector<std::string>{"viewer [\"" + WideToAnsi(folder_) + "\\VelmoraError.exe\"]"});
    // The manager runs on without that key.
    EXPECT_FALSE(Ended(manager_, 0));
    const size_t before = Received(1).size();
    HotKey(1);
    ASSERT_TRUE(WaitReceived(1, before + 1));
}

class ManagerStartFailure : public ManagerSystem, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(ManagerStartFailure, AMissingProgramFailsStartUpWithTheSystemsReason)
{
    ASSERT_TRUE(DeleteFileW((folder_ + L"\\" + GetParam()).c_str()));
    StartManager(false);
    ASSERT_TRUE(Ended(manager_, 20000)) << "the manager must unload after a failed start";
    EXPECT_NE(ExitCode(manager_), 0u) << "a failed start ended as a success";
    const std::string expected = WideToAnsi(L"Velmora: cDesktop: " + GetAPIErrorText(ERROR_FILE_NOT_FOUND) + L"\r\n");
    EXPECT_NE(NewLog().find(expected), std::string::npos) << NewLog();
    EXPECT_TRUE(PumpUntil([&] { return ViewerMarks().size() == 1; }, 5000));
    // Desktop 1 failed: no other desktop was brought up.
    for (int n = 2; n <= 4; ++n)
        EXPECT_FALSE(Started(n)) << n;
}

INSTANTIATE_TEST_SUITE_P(Programs, ManagerStartFailure, ::testing::Values(L"Tarvel.exe", L"Orskel.exe"));

}  // namespace


namespace {

TEST_F(ManagerSystem, AnEventThatCannotBeCreatedEndsTheManagerAtOnce)
{
    // Another kind of object under an event's name makes its creation fail.
    InitEventNames();
    const std::string taken = GetEventName(5);
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, taken.c_str()));
    ASSERT_TRUE(mutex);
    SetLastError(0);
    UniqueHandle clash(CreateEventA(nullptr, FALSE, FALSE, taken.c_str()));
    const DWORD reason = GetLastError();
    ASSERT_FALSE(clash);

    StartManager(false);
    ASSERT_TRUE(Ended(manager_, 20000));
    EXPECT_NE(ExitCode(manager_), 0u);
    const std::string expected =
        WideToAnsi(L"Velmora: Failed to create event " + AnsiToWide(taken) + L" (" + GetAPIErrorText(reason) + L")\r\n");
    EXPECT_NE(NewLog().find(expected), std::string::npos) << NewLog();
    EXPECT_TRUE(PumpUntil([&] { return ViewerMarks().size() == 1; }, 5000));
    // Nothing else of the start-up runs.
    EXPECT_TRUE(ChildrenOf(manager_.id).size() <= 1u);  // at most the viewer
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(Started(n)) << n;
    HotKeyOwner probe;
    EXPECT_TRUE(probe.Free(MOD_ALT | MOD_CONTROL, 97));
}

}  // namespace
