/*
 * Thin wrappers that forward to the wide-character user32 calls and return their results
 * unchanged.
 */
#include "common/user32.h"

LONG GetWindowExStyle(HWND window)
{
    return ::GetWindowLongW(window, GWL_EXSTYLE);
}

LONG SetWindowExStyle(HWND window, LONG style)
{
    return ::SetWindowLongW(window, GWL_EXSTYLE, style);
}

HWND CreateApiWindow(const std::wstring& className, DWORD style, DWORD exStyle, int x, int y,
                     int width, int height, HWND parent)
{
    // The executable's module handle is the instance under which the class name is looked up.
    return ::CreateWindowExW(exStyle, className.c_str(), nullptr, style, x, y, width, height, parent,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(window, message, wParam, lParam);
}

LONG GetWindowStyle(HWND window)
{
    return ::GetWindowLongW(window, GWL_STYLE);
}

// SW_SHOWNORMAL also restores a minimized or maximized window to its normal size.
void SetWindowVisible(HWND window, bool visible)
{
    ::ShowWindow(window, visible ? SW_SHOWNORMAL : SW_HIDE);
}
