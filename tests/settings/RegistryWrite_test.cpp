/*
 * Tests the registry helpers on the test process's own scratch key under HKEY_CURRENT_USER. It
 * covers WriteRegValue's byte layout and chosen type, its refusals, and the last-error text that
 * failures set and successes leave alone. It also covers key and value existence, creation and
 * deletion, and the two writers that force REG_SZ. Each write is checked against the raw stored
 * bytes from Raw, and text writes also by reading back through ReadRegValue. WriteRegValue takes
 * the type by reference and returns through it the type it actually stored.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/Registry.h"
#include "common/WinAPIError.h"
#include "settings/controls/RegistryWrite.h"

namespace {

// A scratch key of its own under HKCU, removed again after each test.
class RegistryWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs in separate keys. Deleting first clears anything left
        // by a run that did not reach TearDown.
        subKey = L"Software\\VelmoraTests\\settings-" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
        ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, subKey));
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str()); }

    struct Stored {
        DWORD type = 0;
        std::vector<std::uint8_t> bytes;
    };
    // The value as stored: RegQueryValueExW adds nothing to what the key holds.
    Stored Raw(const wchar_t* name)
    {
        Stored s;
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
        DWORD size = 0;
        // The first query passes no buffer, so it only reports the type and the number of bytes
        // needed.
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &s.type, nullptr, &size), ERROR_SUCCESS);
        s.bytes.resize(size);
        RegQueryValueExW(key, name, nullptr, nullptr, s.bytes.data(), &size);
        // The vector is resized again to the size the second query reports, in case that differs
        // from the first.
        s.bytes.resize(size);
        RegCloseKey(key);
        return s;
    }
    static std::vector<std::uint8_t> Utf16(const std::wstring& text)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        // Each wchar_t takes two bytes, as on Windows, and no terminator is added; callers append
        // whatever terminator they expect.
        return {p, p + text.size() * 2};
    }

    std::wstring subKey;
};

TEST_F(RegistryWriteTest, TextIsStoredAsCharactersAndOneZeroByteWithItsType)
{
    struct Case {
        std::wstring text;
        DWORD askedType;
        DWORD storedType;
    };
    // REG_EXPAND_SZ is stored only when two % signs enclose at least one other character. "%%" and
    // "a%%b" stay REG_SZ, while "%a%" and "x %TEMP% y" become REG_EXPAND_SZ. Asking for
    // REG_EXPAND_SZ without such a pair still gives REG_SZ.
    const Case cases[] = {
        {L"", REG_SZ, REG_SZ},
        {L"abc", REG_SZ, REG_SZ},
        {std::wstring(L"Desk\0", 5), REG_SZ, REG_SZ},  // a text box's text ends in a NUL
        {L"50% off", REG_SZ, REG_SZ},                    // one sign
        {L"%%", REG_SZ, REG_SZ},                         // second sign right after the first
        {L"a%%b", REG_SZ, REG_SZ},
        {L"%a%", REG_SZ, REG_EXPAND_SZ},
        {L"x %TEMP% y", REG_SZ, REG_EXPAND_SZ},
        {L"plain", REG_EXPAND_SZ, REG_SZ},               // asking for 2 is not enough
        {L"\u0416\u00e9\u4e2d", REG_SZ, REG_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        DWORD type = c.askedType;
        ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"Text", type, RegValue{c.text}));
        EXPECT_EQ(type, c.storedType);
        const Stored s = Raw(L"Text");
        EXPECT_EQ(s.type, c.storedType);
        std::vector<std::uint8_t> expected = Utf16(c.text);
        expected.push_back(0);
        EXPECT_EQ(s.bytes, expected);
        // The text ends in one zero byte, not a two-byte terminator: "abc" is 3 × 2 + 1 = 7 bytes,
        // and the empty text is the single zero byte.
        EXPECT_EQ(s.bytes.size(), c.text.size() * 2 + 1);

        // The common reader gives back exactly the characters written.
        RegValue back;
        // The value is read back with the type that was actually stored, not the one that was
        // asked for.
        ASSERT_TRUE(ReadRegValue(HKEY_CURRENT_USER, subKey, L"Text", c.storedType, back));
        EXPECT_EQ(std::get<std::wstring>(back), c.text);
    }
}

TEST_F(RegistryWriteTest, NumbersAndBytes)
{
    struct Case {
        DWORD askedType;
        RegValue value;
        DWORD storedType;
        std::vector<std::uint8_t> bytes;
    };
    // Integers are stored little-endian in four bytes, with -2 stored as its two's complement. A
    // big-endian request still stores REG_DWORD in little-endian order. Bytes are stored as given,
    // and an empty vector as zero bytes. An integer written as REG_SZ becomes its decimal text
    // plus one zero byte, so "-12" takes 3 × 2 + 1 = 7 bytes.
    const Case cases[] = {
        {REG_DWORD, std::int32_t{97}, REG_DWORD, {97, 0, 0, 0}},
        {REG_DWORD, std::int32_t{-2}, REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
        {REG_DWORD_BIG_ENDIAN, std::int32_t{1}, REG_DWORD, {1, 0, 0, 0}},
        {REG_BINARY, std::vector<std::uint8_t>{1, 2, 0, 255}, REG_BINARY, {1, 2, 0, 255}},
        {REG_BINARY, std::vector<std::uint8_t>{}, REG_BINARY, {}},
        {REG_SZ, std::int32_t{-12}, REG_SZ, {'-', 0, '1', 0, '2', 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.askedType);
        DWORD type = c.askedType;
        ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"V", type, c.value));
        EXPECT_EQ(type, c.storedType);
        const Stored s = Raw(L"V");
        EXPECT_EQ(s.type, c.storedType);
        EXPECT_EQ(s.bytes, c.bytes);
    }
}

TEST_F(RegistryWriteTest, RefusalsKeepTheValueAndSayWhy)
{
    DWORD type = REG_DWORD;
    // A valid value is written first, so each refusal below can be checked against bytes that must
    // stay {5, 0, 0, 0}.
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"V", type, std::int32_t{5}));
    struct Case {
        DWORD type;
        RegValue value;
        std::wstring error;
    };
    const std::wstring notConsistent = L"The value type is not consistent.";
    const std::wstring notCompatible = L"The value type is not compatible with the available registry types.";
    // A known type given the wrong kind of value is "not consistent". A type the writer does not
    // handle at all is "not compatible", whatever the value.
    const Case cases[] = {
        {REG_DWORD, std::wstring(L"7"), notConsistent},
        {REG_DWORD_BIG_ENDIAN, std::vector<std::uint8_t>{1}, notConsistent},
        {REG_BINARY, std::wstring(L"ab"), notConsistent},
        {REG_SZ, std::vector<std::uint8_t>{1}, notConsistent},
        {REG_NONE, std::int32_t{1}, notCompatible},
        {REG_MULTI_SZ, std::wstring(L"a"), notCompatible},
        {REG_QWORD, std::int32_t{1}, notCompatible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The text is cleared before each call so the check sees only the text that this refusal
        // set.
        SetLastRegError(L"");
        DWORD t = c.type;
        EXPECT_FALSE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"V", t, c.value));
        EXPECT_EQ(GetLastRegError(), c.error);
        EXPECT_EQ(Raw(L"V").bytes, (std::vector<std::uint8_t>{5, 0, 0, 0}));
    }
}

TEST_F(RegistryWriteTest, MissingKeysAndValuesReportTheSystemText)
{
    // The expected text is the system's message for ERROR_FILE_NOT_FOUND, which the registry API
    // returns for a missing key or a missing value.
    const std::wstring notFound = GetAPIErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(notFound.empty());
    const std::wstring missingKey = subKey + L"\\missing";

    DWORD type = REG_SZ;
    SetLastRegError(L"");
    EXPECT_FALSE(WriteRegValue(HKEY_CURRENT_USER, missingKey, L"V", type, std::wstring(L"x")));
    EXPECT_EQ(GetLastRegError(), notFound);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, missingKey)) << "a write never creates the key";

    SetLastRegError(L"");
    // A missing value is reported as a failure too: RegValueExists returns false and also sets the
    // file-not-found text.
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, subKey, L"none"));
    EXPECT_EQ(GetLastRegError(), notFound);

    SetLastRegError(L"");
    EXPECT_FALSE(DeleteRegValue(HKEY_CURRENT_USER, subKey, L"none"));
    EXPECT_EQ(GetLastRegError(), notFound);

    SetLastRegError(L"");
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, missingKey, L"none"));
    EXPECT_EQ(GetLastRegError(), notFound);
}

TEST_F(RegistryWriteTest, KeysAndValuesComeAndGo)
{
    const std::wstring deep = subKey + L"\\a\\b";
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, deep));
    // The intermediate key "a" does not exist yet, so CreateRegKey must create every missing level
    // of the path.
    EXPECT_TRUE(CreateRegKey(HKEY_CURRENT_USER, deep));
    EXPECT_TRUE(CreateRegKey(HKEY_CURRENT_USER, deep)) << "an existing key is fine";
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, deep));

    // Presence does not depend on the size: an empty binary and a long text both exist.
    DWORD type = REG_BINARY;
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"Empty", type, std::vector<std::uint8_t>{}));
    type = REG_SZ;
    // 5000 characters are stored in 5000 × 2 + 1 = 10001 bytes.
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"Long", type, std::wstring(5000, L'x')));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, subKey, L"Empty"));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, subKey, L"Long"));

    EXPECT_TRUE(DeleteRegValue(HKEY_CURRENT_USER, subKey, L"Long"));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, subKey, L"Long"));
}

TEST_F(RegistryWriteTest, ASuccessKeepsTheEarlierFailureText)
{
    SetLastRegError(L"earlier");
    DWORD type = REG_DWORD;
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, subKey, L"V", type, std::int32_t{1}));
    ASSERT_TRUE(RegValueExists(HKEY_CURRENT_USER, subKey, L"V"));
    ASSERT_TRUE(DeleteRegValue(HKEY_CURRENT_USER, subKey, L"V"));
    // The three successful calls left the text alone, so a caller must reset it with
    // SetLastRegError before any call whose failure it wants to read.
    EXPECT_EQ(GetLastRegError(), L"earlier");
}

TEST_F(RegistryWriteTest, ForcedTextTypesNeverExpand)
{
    // The literal supplies 17 characters and an explicit NUL is added, giving 18 units. So 18 × 2
    // + 1 = 37 bytes are expected, stored as REG_SZ even though %USERNAME% would make
    // WriteRegValue pick REG_EXPAND_SZ.
    const std::wstring name = std::wstring(L"%USERNAME%'s desk", 17) + L'\0';
    ASSERT_TRUE(WriteRegSZ(HKEY_CURRENT_USER, subKey, L"Name", name));
    Stored s = Raw(L"Name");
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(s.bytes.size(), name.size() * 2 + 1);

    const std::wstring path = L"\"C:\\Program Files\\%x%\\Velmora2.exe\"";
    // Unlike WriteRegSZ, this writer ends the text with a full two-byte terminator, and it too
    // keeps REG_SZ despite the "%x%".
    ASSERT_TRUE(WriteRegTerminatedSZ(HKEY_CURRENT_USER, subKey, L"Run", path));
    s = Raw(L"Run");
    EXPECT_EQ(s.type, static_cast<DWORD>(REG_SZ));
    std::vector<std::uint8_t> expected = Utf16(path);
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(s.bytes, expected);
}

}  // namespace
