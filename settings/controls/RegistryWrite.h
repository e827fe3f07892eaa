// The writing half of the registry module: tests for a key or a value, creating a key,
// deleting a value and typed writes. Every failure leaves its text in the module's one
// last-error text (GetLastRegError, shared with ReadRegValue); a success leaves it alone.
#pragma once

#include <windows.h>

#include <string>

#include "common/Registry.h"

// True when the key opens for querying.
bool RegKeyExists(HKEY hKey, const std::wstring& SubKey);
// True when the key exists afterwards (created, with missing parents, or already there).
bool CreateRegKey(HKEY hKey, const std::wstring& SubKey);
// True when the value was deleted.
bool DeleteRegValue(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName);
// True when the value is present, whatever its size.
bool RegValueExists(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName);

// Writes the value into an existing key (a missing key is not created). ValueType picks the
// form and is left holding the type actually stored:
//   1, 2  text, in our odd-length form: the UTF-16 characters and one zero byte
//         (2 x characters + 1 bytes). Stored as 2 (REG_EXPAND_SZ) when the text holds a "%" and
//         another one at least two places after it, otherwise as 1. A number is written as its
//         decimal text.
//   3     bytes (the value must hold bytes);
//   4, 5  a 32-bit number, stored as REG_DWORD (the value must hold a number);
// any other type, or a value of the wrong kind, fails with the module's own texts.
bool WriteRegValue(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                   DWORD& ValueType, const RegValue& Value);

// Text in the same odd-length form, always as REG_SZ: for values whose readers ask for
// REG_SZ alone, so that a "%" in the text can never turn them into REG_EXPAND_SZ.
bool WriteRegSZ(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                const std::wstring& Text);

// Text as the usual REG_SZ (the characters and one NUL character), for values that other
// software reads, such as the shell's Run key.
bool WriteRegTerminatedSZ(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                          const std::wstring& Text);
