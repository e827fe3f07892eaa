#include "common/ModuleProbe.h"

#include <windows.h>

bool IsFunctionExported(const std::string& FunctionName, const std::string& ModuleName)
{
    HMODULE module = GetModuleHandleA(ModuleName.c_str());
    bool loadedHere = false;
    if (!module) {
        module = LoadLibraryA(ModuleName.c_str());
        if (!module) return false;
        loadedHere = true;
    }
    const bool exported = GetProcAddress(module, FunctionName.c_str()) != nullptr;
    if (loadedHere) FreeLibrary(module);
    return exported;
}

bool IsDllAvailable(const std::string& name)
{
    HMODULE module = LoadLibraryA(name.c_str());
    if (!module) return false;
    FreeLibrary(module);
    return true;
}
