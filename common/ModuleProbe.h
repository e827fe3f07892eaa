#pragma once
// Loading system libraries by name, and probes of what the system offers: whether a DLL loads
// and whether a module exports a function. Libraries load from the program's folder or the
// system folder only, never from the current folder or PATH, so a planted DLL is not picked up.

#include <windows.h>

#include <string>

// The library, or null: a bare file name only (a path is refused, as it would bypass the folder
// rule).
HMODULE LoadLibrarySafe(const std::wstring& fileName);
HMODULE LoadLibrarySafe(const std::string& fileName);

// True when ModuleName exports FunctionName (both in the ANSI code page). A module that was
// not loaded is loaded for the question and released again; a loaded one stays loaded.
bool IsFunctionExported(const std::string& FunctionName, const std::string& ModuleName);

// True when the library loads (it is released again at once).
bool IsDllAvailable(const std::string& name);
