/*
 * Tests the start and stop helpers. It covers recognising the first desktop by name, setting the
 * shutdown events, and StartManager failing for a folder that does not exist. It also covers the
 * logon Run value, which is written against a scratch HKEY_CURRENT_USER so the real one is
 * untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/Registry.h"
#include "settings/StartStop.h"
#include "tests/settings/NoSystem.h"
#include "tests/settings/ScratchCurrentUser.h"

namespace {

TEST(StartStop, OnlyTheExactDefaultNamesAreDesktopOne)
{
    struct Case {
        const wchar_t* name;
        bool one;
    };
    // Only the two spellings "Default" and "default" count; other capitalisations, a trailing
    // space and the empty name do not.
    const Case cases[] = {{L"Default", true}, {L"default", true}, {L"DEFAULT", false}, {L"DeFault", false},
                          {L"desk2", false},  {L"", false},       {L"Default ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDesktopOne(c.name), c.one) << testing::PrintToString(std::wstring(c.name));
}

TEST(StartStop, TheTestsRunOnDesktopOne)
{
    EXPECT_TRUE(IsDesktopOne(GetDesktopName())) << testing::PrintToString(GetDesktopName());
}

TEST(StartStop, ShutdownSetsEveryPresentEventAndSaysWhetherAllWere)
{
    SKIP_WHILE_A_SYSTEM_RUNS();
    InitEventNames();
    EXPECT_FALSE(SetShutdownEvents()) << "nothing runs";

    std::vector<UniqueHandle> events;
    // Four of the five shutdown events now exist. SystemRunning sees them, and SetShutdownEvents
    // sets each one that is present yet returns false because one is absent.
    for (int i : {54, 10, 22, 34}) events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    EXPECT_TRUE(SystemRunning());
    EXPECT_FALSE(SetShutdownEvents()) << "ShutdownSwitcher4 is missing";
    for (const UniqueHandle& e : events) EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_OBJECT_0);

    events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, GetEventName(46).c_str()));
    // With all five present it returns true. Once every handle is closed the events no longer
    // exist, and SystemRunning returns false.
    EXPECT_TRUE(SetShutdownEvents());
    for (const UniqueHandle& e : events) EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_OBJECT_0);
    events.clear();
    EXPECT_FALSE(SystemRunning());
}

TEST(StartStop, AManagerThatIsNotThereDoesNotStart)
{
    EXPECT_FALSE(StartManager(L"C:\\no such folder"));
}

// The Run value against a scratch HKEY_CURRENT_USER.
class StartAtLogon : public ScratchCurrentUser {};

TEST_F(StartAtLogon, TheRunValueHoldsTheQuotedPathAsAPlainString)
{
    const std::wstring folder = L"C:\\Program Files\\Velmora %x% 2";
    EXPECT_FALSE(StartAtLogonSet());
    // Removing a Run value that does not exist counts as success.
    EXPECT_TRUE(SetStartAtLogon(false, folder)) << "unticking with no value does nothing";
    EXPECT_FALSE(StartAtLogonSet());

    ASSERT_TRUE(SetStartAtLogon(true, folder)) << GetLastRegError();
    EXPECT_TRUE(StartAtLogonSet());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(root_, kRunKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0;
    wchar_t data[300] = {};
    DWORD bytes = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key, kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::wstring expected = L"\"C:\\Program Files\\Velmora %x% 2\\Velmora2.exe\"";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Unlike WriteRegValue's single zero byte, this value ends in a full two-byte terminator,
    // giving (characters + 1) × 2 bytes. It stays REG_SZ despite the %x% in the folder.
    EXPECT_EQ(bytes, (expected.size() + 1) * 2);
    EXPECT_EQ(std::wstring(data), expected);

    ASSERT_TRUE(SetStartAtLogon(true, L"D:\\moved")) << "each start writes the current folder";
    RegValue value;
    ASSERT_TRUE(ReadRegValue(HKEY_CURRENT_USER, kRunKey, kRunValue, REG_SZ, value));
    // The reader keeps the stored terminator: 23 characters plus the NUL make 24.
    EXPECT_EQ(std::get<std::wstring>(value), std::wstring(L"\"D:\\moved\\Velmora2.exe\"\0", 24));

    EXPECT_TRUE(SetStartAtLogon(false, folder));
    EXPECT_FALSE(StartAtLogonSet());
}

}  // namespace
