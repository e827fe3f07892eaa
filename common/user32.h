// user32: thin wrappers over window functions used across the programs.
#pragma once

#include <windows.h>

// The window's extended style.
LONG GetWindowExStyle(HWND window);
// Sets the extended style; returns the previous one.
LONG SetWindowExStyle(HWND window, LONG style);
