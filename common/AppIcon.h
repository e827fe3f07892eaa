// AppIcon: puts the program's icon group (always "AAA") on a window, big and small.
#pragma once

#include <windows.h>

#include <string>

// Sends WM_SETICON (big, then small) to the window; with alsoOnOwner, to its top-level
// owner first. A missing icon group sends a null icon.
void SetIcon(HWND window, const std::wstring& iconName, bool alsoOnOwner);
