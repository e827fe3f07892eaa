// Keys typed as the keyboard gives them: through SendInput to the window with the focus.
#pragma once

#include <windows.h>

namespace testsupport {

inline void SendKey(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

inline void TapKey(WORD vk)
{
    SendKey(vk, false);
    SendKey(vk, true);
}

}  // namespace testsupport
