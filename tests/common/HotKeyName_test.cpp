// The one rule by which the settings program, the switcher's labels and the manager's log name
// a hot key.
#include "tests/common/HotKeyNames.h"

#include <windows.h>

namespace {

TEST(HotKeyName, TheRuleOverWhatTheLayoutsSay)
{
    struct Case {
        int key;
        const wchar_t* layoutName;  // as a keyboard driver gives it
        const wchar_t* expected;
    };
    const Case cases[] = {
        // Windows and Wine's null driver name the numeric pad; Wine's X11 driver gives nothing
        // for its digits and its own names for the rest.
        {97, L"Num 1", L"Num 1"},
        {97, L"", L"Num 1"},
        {96, L"", L"Num 0"},
        {105, L"", L"Num 9"},
        {107, L"KP_Add", L"Num +"},
        {107, L"Num +", L"Num +"},
        {VK_SUBTRACT, L"KP_Subtract", L"Num -"},
        {VK_MULTIPLY, L"KP_Multiply", L"Num *"},
        {VK_DIVIDE, L"KP_Divide", L"Num /"},
        {VK_DECIMAL, L"", L"Num Del"},
        {VK_BACK, L"Backspace", L"Backspace"},
        {VK_BACK, L"BackSpace", L"BackSpace"},
        {VK_F5, L"F5", L"F5"},
        {'Q', L"Q", L"Q"},
        {0xE8, L"", L"Key 232"},
        {VK_BACK, L"", L"Key 8"},
        // Only the low 16 bits are the key, as the settings store it.
        {0x10061, L"", L"Num 1"},
        {0x100E8, L"", L"Key 232"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotKeyNameFrom(c.key, c.layoutName), c.expected) << c.key << " \"" << c.layoutName << "\"";
}

TEST(HotKeyName, TheDefaultKeysOnThisDriver)
{
    hotkeytest::ExpectTheDefaultKeysNamedAsWindowsNamesThem();
}

}  // namespace
