/*
 * These tests cover ReadRegValue using a scratch key for each process under HKEY_CURRENT_USER.
 * Values are stored through NtSetValueKey so the stored byte counts are exact. The tests check how
 * a text's length follows its byte count and which RegValue alternative each registry type yields.
 * Failures must return false, set the text GetLastRegError returns and leave the output untouched,
 * while a success leaves the last error as it was. SwapDWordBytes is checked to reverse the four
 * bytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <winternl.h>

#include "common/Registry.h"
#include "common/WinAPIError.h"

// Declared here so Put can call the native value setter directly rather than RegSetValueExW.
extern "C" NTSTATUS NTAPI NtSetValueKey(HANDLE key, PUNICODE_STRING name, ULONG titleIndex, ULONG type, PVOID data,
                                         ULONG bytes);

namespace {

// A scratch key of its own under HKCU, removed again after each test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the key name keeps test processes running at the same time out of each
        // other's keys.
        subKey = L"Software\\VelmoraTests\\common-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The handle is closed before the whole tree, values included, is deleted.
        RegCloseKey(key);
        RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    }

    // Stores exactly the given bytes. Wine's RegSetValueExW appends a terminator to text that
    // lacks one, which would hide the byte counts under test; the native call does not.
    void Put(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        // The name is copied because UNICODE_STRING::Buffer is not const.
        std::wstring n(name);
        UNICODE_STRING us;
        us.Buffer = n.data();
        // Length is in bytes without a terminator: "Name" gives 8.
        us.Length = static_cast<USHORT>(n.size() * sizeof(wchar_t));
        us.MaximumLength = us.Length;
        // A status of 0 is STATUS_SUCCESS.
        ASSERT_EQ(NtSetValueKey(key, &us, 0, type, const_cast<void*>(data), bytes), 0);
    }

    bool Read(const wchar_t* name, DWORD type, RegValue& out)
    {
        // Reads through the path, not through the open handle, just as callers of ReadRegValue do.
        return ReadRegValue(HKEY_CURRENT_USER, subKey, name, type, out);
    }

    std::wstring subKey;
    HKEY key = nullptr;
};

TEST_F(RegistryTest, TextLengthComesFromTheByteCount)
{
    // The array holds 6 wchar_t (12 bytes): four letters, the explicit \0 and the implicit one.
    const wchar_t text[] = L"Desk\0";  // 4 characters and a terminator
    struct Case {
        DWORD bytes;
        std::wstring expected;
    };
    // Odd count 9 keeps half a terminator, which is dropped. Count 10 keeps the whole terminator,
    // which comes back as a fifth character. Count 8 keeps no terminator.
    const Case cases[] = {
        {2 * 4 + 1, L"Desk"},                       // text and one byte of its terminator
        {2 * 4 + 2, std::wstring(L"Desk\0", 5)},    // text and a whole terminator
        {2 * 4, L"Desk"},                           // no terminator
        {0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case overwrites the same value, so only the latest byte count is read.
        Put(L"Name", REG_SZ, text, c.bytes);
        RegValue v;
        ASSERT_TRUE(Read(L"Name", REG_SZ, v));
        EXPECT_EQ(std::get<std::wstring>(v), c.expected);
    }
}

TEST_F(RegistryTest, EveryTypeReadsInItsOwnForm)
{
    const wchar_t expand[] = L"%TEMP%\\x";
    // Subtracting one wchar_t stores no terminator: 9 characters in the array give 16 bytes for
    // the 8 characters of text.
    Put(L"Expand", REG_EXPAND_SZ, expand, sizeof expand - sizeof(wchar_t));
    const wchar_t multi[] = L"one\0two\0";
    // The array has 9 wchar_t. Minus the implicit one, 8 characters are stored, so the list's
    // final terminator is not stored.
    Put(L"Multi", REG_MULTI_SZ, multi, sizeof multi - sizeof(wchar_t));
    // 0xFFFFFFFE is read as int32 -2.
    const DWORD dword = 0xFFFFFFFE;
    Put(L"Dword", REG_DWORD, &dword, 4);
    // Big-endian bytes 00 00 00 05 read as 5, and 80 00 00 00 as INT_MIN.
    const unsigned char big5[] = {0, 0, 0, 5};
    Put(L"Big5", REG_DWORD_BIG_ENDIAN, big5, 4);
    const unsigned char bigMin[] = {0x80, 0, 0, 0};
    Put(L"BigMin", REG_DWORD_BIG_ENDIAN, bigMin, 4);
    const unsigned char blob[] = {1, 2, 3};
    Put(L"Blob", REG_BINARY, blob, 3);
    const unsigned long long qword = 0x0102030405060708ull;
    Put(L"Qword", REG_QWORD, &qword, 8);

    RegValue v;
    ASSERT_TRUE(Read(L"Expand", REG_EXPAND_SZ, v));
    EXPECT_EQ(std::get<std::wstring>(v), L"%TEMP%\\x");  // not expanded
    ASSERT_TRUE(Read(L"Multi", REG_MULTI_SZ, v));
    EXPECT_EQ(std::get<std::wstring>(v), std::wstring(L"one\0two\0", 8));
    ASSERT_TRUE(Read(L"Dword", REG_DWORD, v));
    EXPECT_EQ(std::get<std::int32_t>(v), -2);
    ASSERT_TRUE(Read(L"Big5", REG_DWORD_BIG_ENDIAN, v));
    EXPECT_EQ(std::get<std::int32_t>(v), 5);
    ASSERT_TRUE(Read(L"BigMin", REG_DWORD_BIG_ENDIAN, v));
    EXPECT_EQ(std::get<std::int32_t>(v), INT_MIN);
    ASSERT_TRUE(Read(L"Blob", REG_BINARY, v));
    // REG_BINARY comes back with one zero byte appended: 3 bytes are stored and 4 are read.
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(v), (std::vector<std::uint8_t>{1, 2, 3, 0}));  // one byte more
    ASSERT_TRUE(Read(L"Qword", REG_QWORD, v));
    // REG_QWORD comes back as raw little-endian bytes 08 down to 01, plus the same extra zero
    // byte.
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(v), (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(RegistryTest, FailuresSetTheLastErrorAndLeaveTheResult)
{
    const wchar_t text[] = L"x";
    // sizeof here includes the terminator, so the text is stored with it.
    Put(L"Text", REG_SZ, text, sizeof text);
    const wchar_t expand[] = L"x";
    Put(L"Expand", REG_EXPAND_SZ, expand, sizeof expand);
    // Two bytes are too few for REG_DWORD (ERROR_INVALID_DATA), and eight bytes are too many
    // (ERROR_MORE_DATA).
    const unsigned char two[2] = {65, 0};
    Put(L"Short", REG_DWORD, two, sizeof two);
    const unsigned char eight[8] = {65};
    Put(L"Long", REG_DWORD, eight, sizeof eight);

    struct Case {
        const wchar_t* subKey;  // nullptr: the scratch key
        const wchar_t* value;
        DWORD type;
        std::wstring error;
    };
    const Case cases[] = {
        {nullptr, L"Missing", REG_SZ, GetAPIErrorText(ERROR_FILE_NOT_FOUND)},
        {L"Software\\VelmoraTests\\no such key", L"Text", REG_SZ, GetAPIErrorText(ERROR_FILE_NOT_FOUND)},
        {nullptr, L"Text", REG_DWORD, L"Registry data type was 1instead of the requested 4"},
        {nullptr, L"Expand", REG_SZ, L"Registry data type was 2instead of the requested 1"},
        {nullptr, L"Short", REG_DWORD, GetAPIErrorText(ERROR_INVALID_DATA)},
        {nullptr, L"Long", REG_DWORD, GetAPIErrorText(ERROR_MORE_DATA)},
    };
    // Without this guard, an empty system text would let the not-found cases pass when
    // GetLastRegError is empty.
    ASSERT_FALSE(GetAPIErrorText(ERROR_FILE_NOT_FOUND).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // 77 is preset so that any write to the output on failure is noticed.
        RegValue v = std::int32_t{77};
        // Cleared so each case sees only its own error.
        SetLastRegError(L"");
        EXPECT_FALSE(ReadRegValue(HKEY_CURRENT_USER, c.subKey ? std::wstring(c.subKey) : subKey, c.value, c.type, v));
        EXPECT_EQ(GetLastRegError(), c.error);
        EXPECT_EQ(std::get<std::int32_t>(v), 77);
    }
}

TEST_F(RegistryTest, SuccessKeepsTheLastError)
{
    const DWORD one = 1;
    Put(L"One", REG_DWORD, &one, 4);
    RegValue v;
    // The failure sets an error first; the success that follows must leave it unchanged.
    EXPECT_FALSE(Read(L"Missing", REG_DWORD, v));
    const std::wstring error = GetLastRegError();
    EXPECT_TRUE(Read(L"One", REG_DWORD, v));
    EXPECT_EQ(GetLastRegError(), error);
}

TEST(SwapDWordBytes, ReversesTheFourBytes)
{
    struct Case {
        std::uint32_t in, out;
    };
    // The cases include 0x80 moving into the sign bit, the sign bit moving back down, and all-ones
    // staying unchanged.
    const Case cases[] = {
        {0x05000000u, 5u}, {0x00000080u, 0x80000000u}, {0x80000000u, 0x80u}, {0x12345678u, 0x78563412u},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(SwapDWordBytes(static_cast<std::int32_t>(c.in))), c.out);
}

} // namespace
