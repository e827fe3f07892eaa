/*
 * Answers questions about the running executable from its module path: the folder it lives in, its
 * bare name and its module handle. Path and EXEName each read the path again through
 * ModuleFileName.
 */
#include "forms/App.h"

namespace forms {

namespace {

std::wstring ModuleFileName()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A failed call yields an empty string, so Path and EXEName then return empty too.
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        // A result that fills the whole buffer may be truncated, so the buffer doubles, 260 to 520
        // and so on, until the path fits.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::wstring App::Path()
{
    std::wstring file = ModuleFileName();
    size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // "C:\x.exe" keeps the root's backslash, as a bare "C:" would name the current folder.
    if (slash == 2 && file[1] == L':') return file.substr(0, 3);
    return file.substr(0, slash);
}

std::wstring App::EXEName()
{
    std::wstring file = ModuleFileName();
    size_t slash = file.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    // Compared case-insensitively: "Tool.EXE" becomes "Tool", while "Tool.dll" keeps its ending.
    if (dot != std::wstring::npos && _wcsicmp(name.c_str() + dot, L".exe") == 0) name.resize(dot);
    return name;
}

HINSTANCE App::hInstance()
{
    return GetModuleHandleW(nullptr);
}

}  // namespace forms
