// The settings as they stand in the registry: the desktop names and the six hot keys under
// HKEY_CURRENT_USER\Software\Velmora, and the events that tell the running programs to read
// them again.
#pragma once

#include <array>
#include <string>

inline constexpr wchar_t kSettingsKey[] = L"Software\\Velmora";

// The stored name of desktop n (1 to 4) as the reader gives it, or "Desktop n" when it is
// missing or not REG_SZ.
std::wstring ReadDesktopName(int n);

// Fills ShortCutKeys and ShortCutMods. A slot whose key or modifier value is missing, not a
// REG_DWORD, or outside what the tables hold takes both its defaults.
void ReadShortCutSlots();

// Creates the key when it is missing, then writes the four names (always REG_SZ, in the
// registry's odd-length text form) and the twelve key and modifier values. Failures are not
// reported: every write is tried.
void WriteSettings(const std::array<std::wstring, 4>& names);

// Sets "ReadRegSwitcher1" to "ReadRegSwitcher4" and "ReadReg", skipping those that do not
// exist.
void SignalSettingsChanged();
