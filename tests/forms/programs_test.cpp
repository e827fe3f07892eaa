// The programs that have no behaviour of their own yet start, show their window and end cleanly
// when it is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/ErrLogStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

class ProgramStartsAndEnds : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ProgramStartsAndEnds, ClosingItsWindowEndsIt)
{
    const std::wstring path = testsupport::BinFolder() + L"\\" + GetParam();
    ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "missing program";
    // The error viewer reads the prefix's error log, which other tests' runs keep growing: it
    // reads one of the test's own here.
    std::optional<testsupport::ErrLogStandIn> log;
    if (std::wstring(GetParam()) == L"VelmoraError.exe")
        log.emplace("01.12.2026 08:00:00 Velmora: one failure\r\n");
    const testsupport::Process program = testsupport::StartProcess(path);
    ASSERT_TRUE(program.handle);

    HWND window = nullptr;
    testsupport::PumpUntil([&] { return (window = testsupport::FindVisibleWindow(program.id)) != nullptr; }, 10000);
    EXPECT_NE(window, nullptr) << "no visible window";
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);

    const DWORD waited = WaitForSingleObject(program.handle.get(), 10000);
    testsupport::EndProcess(program.handle);  // never leave it behind
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(program.handle.get(), &code);
    EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Skeletons, ProgramStartsAndEnds,
                         testing::Values(L"Lanthel.exe", L"VelmoraError.exe"));

}  // namespace
