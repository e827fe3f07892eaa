// Wine's X11 driver names no digit of the numeric pad and calls its plus "KP_Add": the hot-key
// names must still read as Windows writes them.
#include "tests/common/HotKeyNames.h"

namespace {

TEST(HotKeyName, TheDefaultKeysOnTheScreensDriver)
{
    hotkeytest::ExpectTheDefaultKeysNamedAsWindowsNamesThem();
}

}  // namespace
