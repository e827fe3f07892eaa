#include "common/user32.h"

LONG GetWindowExStyle(HWND window)
{
    return ::GetWindowLongW(window, GWL_EXSTYLE);
}

LONG SetWindowExStyle(HWND window, LONG style)
{
    return ::SetWindowLongW(window, GWL_EXSTYLE, style);
}
