/*
 * Loads libraries by bare name from the program's folder or the system folder, and answers through
 * that loader whether a DLL loads or a module exports a function. The wide LoadLibrarySafe does
 * the work; the 8-bit overload converts and forwards. Each probe releases, through UniqueModule,
 * any library it loaded itself.
 */
#include "common/ModuleProbe.h"

#include <iterator>

#include "common/AnsiText.h"
#include "common/Handles.h"

HMODULE LoadLibrarySafe(const std::wstring& fileName)
{
    // An empty name or one with a separator or drive colon is refused before any load.
    if (fileName.empty() || fileName.find_first_of(L"\\/:") != std::wstring::npos)
        return nullptr;
    HMODULE module = LoadLibraryExW(fileName.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Any failure other than ERROR_INVALID_PARAMETER, which comes when the search flags are
    // unknown, is final.
    if (module || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // Systems without the search flags: try the two folders by full path.
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A count equal to the buffer size means the path was cut off, so a cut path is never used.
    if (n > 0 && n < std::size(buffer)) {
        std::wstring path(buffer, n);
        // Keeps the folder with its trailing separator, so the bare file name can be appended
        // directly.
        path.resize(path.find_last_of(L"\\/") + 1);
        path += fileName;
        // A file missing from the program's folder falls through to the system folder.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            if ((module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)))
                return module;
    }
    n = GetSystemDirectoryW(buffer, static_cast<UINT>(std::size(buffer)));
    if (n > 0 && n < std::size(buffer)) {
        const std::wstring path = std::wstring(buffer) + L"\\" + fileName;
        return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return nullptr;
}

HMODULE LoadLibrarySafe(const std::string& fileName)
{
    return LoadLibrarySafe(AnsiToWide(fileName));
}

bool IsFunctionExported(const std::string& FunctionName, const std::string& ModuleName)
{
    // A module already loaded is asked directly and stays loaded.
    if (HMODULE loaded = GetModuleHandleA(ModuleName.c_str()))
        return GetProcAddress(loaded, FunctionName.c_str()) != nullptr;
    const UniqueModule module(LoadLibrarySafe(ModuleName));
    return module && GetProcAddress(module.get(), FunctionName.c_str()) != nullptr;
}

bool IsDllAvailable(const std::string& name)
{
    return static_cast<bool>(UniqueModule(LoadLibrarySafe(name)));
}
