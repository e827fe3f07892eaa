// WindowMark: the window property by which a program's window is found ("Velmora2_APP" and the
// program's number: 1 to 4 the switchers, 5 the manager). The relays deliver to it; tests look
// for the running programs through it.
#pragma once

#include <windows.h>

#include <string>

std::string WindowMark(int n);

// Marks the window as program n's.
void SetWindowMark(HWND window, int n);

// The top-level window that bears program n's mark, or 0: on the calling thread's desktop, or
// on the one given. With a process id, only a window of that process counts.
HWND FindMarkedWindow(int n, DWORD processId = 0, HDESK desktop = nullptr);
