// user32: thin wrappers over window functions used across the programs.
#pragma once

#include <windows.h>

#include <string>

// The window's extended style.
LONG GetWindowExStyle(HWND window);
// Sets the extended style; returns the previous one.
LONG SetWindowExStyle(HWND window, LONG style);

// A window of the class with no title, no menu and no creation data, made by this program's
// instance; nullptr on failure.
HWND CreateApiWindow(const std::wstring& className, DWORD style, DWORD exStyle, int x, int y,
                     int width, int height, HWND parent);
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window's style (GWL_STYLE).
LONG GetWindowStyle(HWND window);
// Shows the window normally, or hides it.
void SetWindowVisible(HWND window, bool visible);
