// Starting and stopping the whole system from desktop 1, and start at log-on through the
// current user's Run key. The settings window turns the results into balloons and message
// boxes.
#pragma once

#include <string>

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValue[] = L"Velmora";

// The input desktop's name, or "" when it cannot be opened.
std::wstring GetDesktopName();

// Desktop 1 is the input desktop named "Default" or "default", exactly.
bool IsDesktopOne(const std::wstring& name);

// True when any of the 54 events opens: some part of the system runs. Each handle is closed
// at once.
bool SystemRunning();

// Starts the manager, Velmora2.exe from the folder, minimised; false when it cannot start.
bool StartManager(const std::wstring& folder);

// Sets "Shutdown" and "ShutdownSwitcher1" to "ShutdownSwitcher4"; every event that exists is
// set. False when any of the five is missing.
bool SetShutdownEvents();

// The Run value for the manager in the folder: the full path in quotes, so that a blank in
// the folder cannot make the shell start another program.
std::wstring RunValueText(const std::wstring& folder);

// Start at log-on on (the Run value written again) or off (removed when present). False on a
// registry failure, whose text GetLastRegError holds.
bool SetStartAtLogon(bool on, const std::wstring& folder);

// True when the Run value is there as text.
bool StartAtLogonSet();
