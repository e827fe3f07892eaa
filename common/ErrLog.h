// ErrLog: the shared error log "VelmoraErrors.txt" in the user's local application-data
// folder, which the manager and the switchers append to at the same time, and the
// keyboard layout's name of a key.
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t kErrLogFileName[] = L"VelmoraErrors.txt";

// The folder of the log, ending in a backslash. Kept after the first successful query;
// "c:\" when the query answers E_INVALIDARG or S_FALSE, "" on any other failure (neither
// of them kept, so the next call asks again).
std::wstring ErrLogFolder();

// Appends "<date> <time> <message>\r\n" in the ANSI code page, opening and closing the
// file for this one entry. Never fails towards the caller.
void WriteErrLog(const std::wstring& message) noexcept;

// The name the current keyboard layout gives the virtual key, or "".
std::wstring VirtualKeyName(int virtualKey);

// The folder rule of ErrLogFolder for one query result and its buffer: the folder to
// return, and whether it may be kept.
struct ErrLogFolderAnswer {
    std::wstring folder;
    bool keep = false;
};
ErrLogFolderAnswer ErrLogFolderFromQuery(HRESULT result, const wchar_t* path);
