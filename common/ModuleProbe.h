#pragma once
// Probes of what the system offers, asked by name: whether a DLL loads and whether a module
// exports a function. Controls decide with them which optional system services to use.

#include <string>

// True when ModuleName exports FunctionName (both in the ANSI code page). A module that was
// not loaded is loaded for the question and released again; a loaded one stays loaded.
bool IsFunctionExported(const std::string& FunctionName, const std::string& ModuleName);

// True when the library loads (it is released again at once).
bool IsDllAvailable(const std::string& name);
