/*
 * Tests the error log against the real file in the local application data folder. ReadLog takes
 * the whole file before and after a write so the added bytes can be checked, and Unique markers
 * keep this run's entries apart from earlier runs and from other processes writing the same file.
 * ErrLogFolderFromQuery is checked on fixed query results, the writer on entry format and on
 * several helper processes appending at once, and GetAPIErrorText and VirtualKeyName against the
 * platform's own texts.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/WinAPIError.h"
#include "tests/support/TestSupport.h"

namespace {

// A log that does not exist yet reads as empty, as nothing is copied from an unopened file.
std::string ReadLog()
{
    const std::wstring path = ErrLogFolder() + kErrLogFileName;
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Process id and tick count differ between runs and between concurrent writers, so a search of the
// shared log finds only this call's entries.
std::string Unique(const char* what)
{
    return std::string(what) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
}

// The date and time part of an entry as the user's locale writes them now.
std::string TodayShortDate()
{
    wchar_t date[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
    return WideToAnsi(date);
}

TEST(ErrLogFolder, IsTheLocalApplicationDataFolderWithOneBackslash)
{
    wchar_t expected[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, expected), S_OK);
    const std::wstring folder = ErrLogFolder();
    EXPECT_EQ(folder, std::wstring(expected) + L"\\");
    EXPECT_EQ(ErrLogFolder(), folder);
}

TEST(ErrLogFolder, QueryResults)
{
    struct Case {
        HRESULT result;
        const wchar_t* path;
        const wchar_t* folder;
        bool keep;
    };
    const Case cases[] = {
        {S_OK, L"C:\\users\\me\\AppData\\Local", L"C:\\users\\me\\AppData\\Local\\", true},
        {S_OK, L"C:\\data\\", L"C:\\data\\", true},
        {S_FALSE, L"", L"c:\\", false},
        {E_INVALIDARG, L"", L"c:\\", false},
        {E_FAIL, L"", L"", false},
        {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"C:\\x", L"", false},
    };
    for (const Case& c : cases) {
        const ErrLogFolderAnswer answer = ErrLogFolderFromQuery(c.result, c.path);
        EXPECT_EQ(answer.folder, c.folder) << std::hex << c.result;
        EXPECT_EQ(answer.keep, c.keep) << std::hex << c.result;
    }
}

TEST(WriteErrLog, AppendsDateTimeBlankMessageAndLineEnd)
{
    const std::string marker = Unique("entry");
    const std::string before = ReadLog();
    WriteErrLog(L"Velmora: " + AnsiToWide(marker));
    WriteErrLog(L"");
    const std::string after = ReadLog();

    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the log was not appended to";
    const std::string added = after.substr(before.size());
    const size_t first = added.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    const std::string line = added.substr(0, first);
    EXPECT_EQ(line.rfind(TodayShortDate() + " ", 0), 0u) << line;
    // The entry ends with a blank, the 10 characters of " Velmora: " and the marker: for a
    // 20-character marker the last 30 characters are compared.
    EXPECT_EQ(line.substr(line.size() - marker.size() - 10), " Velmora: " + marker);

    // An empty message still writes an entry: date, time, a blank and the line end.
    const std::string second = added.substr(first + 2);
    EXPECT_EQ(second.rfind(TodayShortDate() + " ", 0), 0u) << second;
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second.substr(second.size() - 3), " \r\n");
    EXPECT_EQ(second.find("\r\n"), second.size() - 2);
}

TEST(WriteErrLog, SystemTextBeforeAClosingBracketSpansTwoLines)
{
    const std::string marker = Unique("api");
    const std::wstring apiText = GetAPIErrorText(ERROR_ACCESS_DENIED);
    ASSERT_GE(apiText.size(), 2u);
    WriteErrLog(AnsiToWide(marker) + L" (" + apiText + L")");
    const std::string log = ReadLog();
    // The system text already ends in its own line end, so the closing bracket lands on a line of
    // its own.
    EXPECT_NE(log.find(marker + " (" + WideToAnsi(apiText) + ")\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n)\r\n"), std::string::npos);
}

TEST(WriteErrLog, SeveralProcessesAppendingAtOnceLoseNoEntry)
{
    const int kWriters = 5;
    const int kEntries = 200;
    const std::string tag = Unique("burst");
    std::vector<UniqueHandle> writers;
    for (int w = 0; w < kWriters; ++w) {
        const std::wstring arguments =
            L"log " + AnsiToWide(tag) + L"/" + std::to_wstring(w) + L" " + std::to_wstring(kEntries);
        // Each helper gets its own prefix and the count; the check below expects entries tag/w 1
        // to tag/w 200.
        writers.push_back(testsupport::StartBeside(L"common_helper.exe", arguments).handle);
        ASSERT_TRUE(writers.back()) << "writer " << w << " did not start";
    }
    for (auto& w : writers) {
        // A writer still running after two minutes is ended so the test cannot hang, and its exit
        // code is still checked.
        if (WaitForSingleObject(w.get(), 120000) != WAIT_OBJECT_0)
            testsupport::EndProcess(w);
        DWORD code = 1;
        GetExitCodeProcess(w.get(), &code);
        EXPECT_EQ(code, 0u);
    }

    // Every entry appears exactly once, whole, on a line of its own.
    std::map<std::string, int> seen;
    std::istringstream lines(ReadLog());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(tag + "/");
        if (at == std::string::npos)
            continue;
        // getline splits at the line feed only, so a whole entry keeps its carriage return at the
        // end.
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << line;
        EXPECT_EQ(line.find(tag, at + 1), std::string::npos) << "entries run together: " << line;
        // The key runs from the tag up to just before the carriage return, so each entry is
        // counted by its tag, writer and number alone.
        ++seen[line.substr(at, line.size() - 1 - at)];
    }
    for (int w = 0; w < kWriters; ++w)
        for (int i = 1; i <= kEntries; ++i) {
            const std::string entry = tag + "/" + std::to_string(w) + " " + std::to_string(i);
            EXPECT_EQ(seen[entry], 1) << entry;
        }
}

TEST(GetAPIErrorText, SystemTextsWithTheirLineEnd)
{
    const std::wstring success = GetAPIErrorText(0);
    EXPECT_FALSE(success.empty());
    const std::wstring notFound = GetAPIErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_GE(notFound.size(), 2u);
    EXPECT_EQ(notFound.substr(notFound.size() - 2), L"\r\n");
    EXPECT_EQ(GetAPIErrorText(0x2FFFFFFF), L"");
}

TEST(VirtualKeyName, FixedScanCodesForTheKeysTheLayoutMapsBadly)
{
    // The platform's own name for a scan code, asked directly.
    auto platformName = [](UINT scanCode) {
        char buffer[256] = {};
        // Bits 16 to 23 carry the scan code and bit 24 the extended flag, so 0x145 asks for scan
        // code 0x45 as an extended key.
        const int n = GetKeyNameTextA(static_cast<LONG>(scanCode << 16), buffer, 255);
        return AnsiToWide(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
    };
    struct Case {
        int key;
        UINT scanCode;
    };
    const Case cases[] = {{VK_PAUSE, 0x45}, {VK_NUMLOCK, 0x145}, {VK_SNAPSHOT, 0x101}, {VK_DIVIDE, 0x135}};
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyName(c.key), platformName(c.scanCode)) << c.key;

    // For an ordinary letter the expected name follows the present layout's own scan code.
    const UINT mapped = MapVirtualKeyExA('A', MAPVK_VK_TO_VSC, GetKeyboardLayout(0));
    EXPECT_EQ(VirtualKeyName('A'), platformName(mapped));
    EXPECT_FALSE(VirtualKeyName('A').empty());
}

} // namespace
