// The programs that have no behaviour of their own yet start, show their window and end cleanly
// when it is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring BinFolder()
{
    wchar_t file[MAX_PATH];
    GetModuleFileNameW(nullptr, file, MAX_PATH);
    std::wstring folder(file);
    folder.resize(folder.find_last_of(L"\\/"));
    return folder;
}

struct FindByProcess {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindTopWindow(HWND hwnd, LPARAM lParam)
{
    auto* find = reinterpret_cast<FindByProcess*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == find->pid && IsWindowVisible(hwnd)) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

class ProgramStartsAndEnds : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ProgramStartsAndEnds, ClosingItsWindowEndsIt)
{
    std::wstring path = BinFolder() + L"\\" + GetParam();
    ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "missing program";
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);

    FindByProcess find{pi.dwProcessId, nullptr};
    for (int i = 0; i < 200 && !find.found; ++i) {
        Sleep(50);
        EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&find));
    }
    EXPECT_NE(find.found, nullptr) << "no visible window";
    if (find.found) PostMessageW(find.found, WM_CLOSE, 0, 0);

    DWORD waited = WaitForSingleObject(pi.hProcess, 10000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);  // never leave it behind
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
}

INSTANTIATE_TEST_SUITE_P(Skeletons, ProgramStartsAndEnds,
                         testing::Values(L"Lanthel.exe", L"VelmoraError.exe"));

}  // namespace
