// The settings window's key captions on Wine's X11 driver, which names no digit of the numeric
// pad and calls its plus "KP_Add": they read as on Windows.
#include <gtest/gtest.h>

#include "settings/ShortCutKeys.h"

namespace {

TEST(ShortCutCaption, TheDefaultKeysOnTheScreensDriver)
{
    EXPECT_EQ(ShortCutCaption(97, 3), L"CTRL + ALT + Num 1");
    EXPECT_EQ(ShortCutCaption(100, 3), L"CTRL + ALT + Num 4");
    EXPECT_EQ(ShortCutCaption(107, 3), L"CTRL + ALT + Num +");
    EXPECT_EQ(ShortCutCaption(107, 1), L"ALT + Num +");
}

}  // namespace
