// What every hot-key label must say for the six default keys, on any keyboard driver.
#pragma once

#include <gtest/gtest.h>

#include "common/ErrLog.h"
#include "common/HotKeyName.h"

namespace hotkeytest {

inline void ExpectTheDefaultKeysNamedAsWindowsNamesThem()
{
    struct Case {
        int key;
        const wchar_t* name;
    };
    const Case numericPad[] = {{97, L"Num 1"}, {98, L"Num 2"}, {99, L"Num 3"}, {100, L"Num 4"}, {107, L"Num +"}};
    for (const Case& c : numericPad)
        EXPECT_EQ(HotKeyName(c.key), c.name) << c.key << ", the layout says \"" << VirtualKeyName(c.key) << "\"";

    // Backspace, F5 and a letter keep whatever the layout calls them; a code the layout does
    // not name still says which key it is.
    for (int key : {int{VK_BACK}, int{VK_F5}, int{'Q'}}) {
        EXPECT_FALSE(HotKeyName(key).empty()) << key;
        if (!VirtualKeyName(key).empty()) {
            EXPECT_EQ(HotKeyName(key), VirtualKeyName(key)) << key;
        }
    }
    const int unassigned = 0xE8;
    if (VirtualKeyName(unassigned).empty()) {
        EXPECT_EQ(HotKeyName(unassigned), L"Key 232");
    }
}

}  // namespace hotkeytest
