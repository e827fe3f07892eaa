// WinAPIError: the system's text for a Win32 error code.
#pragma once

#include <windows.h>

#include <string>

// The system's message for the code, with its own trailing CR LF; "" when it has none.
std::wstring GetAPIErrorText(DWORD code);
