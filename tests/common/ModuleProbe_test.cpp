// Loading libraries by name from the program's and the system's folders only, and the probes
// built on it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ModuleProbe.h"

namespace {

TEST(ModuleProbe, ExportsAreFoundInLoadedAndUnloadedModules)
{
    struct Case {
        const char* function;
        const char* module;
        bool exported;
    };
    const Case cases[] = {
        {"TrackMouseEvent", "User32", true},        // loaded in every GUI program
        {"crc32", "zlib1.dll", true},               // loaded for the question only
        {"GdiplusStartup", "gdiplus.dll", true},
        {"not_an_export", "zlib1.dll", false},
        {"crc32", "no_such_library_velmora.dll", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFunctionExported(c.function, c.module), c.exported) << c.module << " " << c.function;
    EXPECT_TRUE(IsDllAvailable("zlib1.dll"));
    EXPECT_FALSE(IsDllAvailable("no_such_library_velmora.dll"));
}

TEST(ModuleProbe, ALibraryPlantedInTheCurrentFolderIsNotLoaded)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"velmora_probe_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring planted = folder + L"\\plantedz.dll";
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\zlib1.dll").c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    HMODULE plain = LoadLibraryW(L"plantedz.dll");  // the unsafe search would find it
    EXPECT_NE(plain, nullptr);
    if (plain)
        FreeLibrary(plain);
    EXPECT_EQ(LoadLibrarySafe(std::wstring(L"plantedz.dll")), nullptr);
    EXPECT_FALSE(IsFunctionExported("crc32", "plantedz.dll"));
    EXPECT_FALSE(IsDllAvailable("plantedz.dll"));
    EXPECT_EQ(LoadLibrarySafe(planted), nullptr);  // paths are refused, too

    SetCurrentDirectoryW(previous);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
