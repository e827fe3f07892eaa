// The log that a double of one of the system's programs leaves beside itself for the manager's
// tests: one UTF-8 line per happening, appended.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace doublelog {

inline std::string Utf8(const std::wstring& text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Appends the line to the file of that name in the program's folder.
inline void Append(const std::wstring& fileName, const std::string& line)
{
    const std::wstring path = testsupport::BinFolder() + L"\\" + fileName;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace doublelog
