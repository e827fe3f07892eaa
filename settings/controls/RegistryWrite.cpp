#include "settings/controls/RegistryWrite.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/Handles.h"
#include "common/WinAPIError.h"

namespace {

constexpr wchar_t kNotConsistent[] = L"The value type is not consistent.";
constexpr wchar_t kNotCompatible[] = L"The value type is not compatible with the available registry types.";

bool Fail(LSTATUS code)
{
    SetLastRegError(GetAPIErrorText(static_cast<DWORD>(code)));
    return false;
}

bool Fail(const wchar_t* text)
{
    SetLastRegError(text);
    return false;
}

// Opens the key with the access, or records the failure.
bool Open(HKEY hKey, const std::wstring& subKey, REGSAM access, UniqueKey& key)
{
    HKEY opened = nullptr;
    const LSTATUS rc = ::RegOpenKeyExW(hKey, subKey.c_str(), 0, access, &opened);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    key.reset(opened);
    return true;
}

bool Set(HKEY key, const std::wstring& valueName, DWORD type, const void* data, DWORD bytes)
{
    const LSTATUS rc =
        ::RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    return rc == ERROR_SUCCESS || Fail(rc);
}

// The text's characters and one zero byte. RegSetValueExW adds a terminator to text whose
// last counted character is not NUL when the character just past the count reads as NUL; a
// non-zero high byte past the count (and a NUL character before the data, which the same test
// reads for an empty text) keeps the stored count exactly 2 x characters + 1.
bool SetOddText(HKEY key, const std::wstring& valueName, DWORD type, const std::wstring& text)
{
    std::vector<wchar_t> buffer(text.size() + 2, L'\0');
    std::copy(text.begin(), text.end(), buffer.begin() + 1);
    buffer.back() = static_cast<wchar_t>(0xFF00);  // low byte: the zero byte that is stored
    return Set(key, valueName, type, buffer.data() + 1, static_cast<DWORD>(text.size() * 2 + 1));
}

// A "%" with a second one at least two places further on: the text names a variable.
bool LooksExpandable(const std::wstring& text)
{
    const size_t first = text.find(L'%');
    return first != std::wstring::npos && first + 2 < text.size() &&
           text.find(L'%', first + 2) != std::wstring::npos;
}

}  // namespace

bool RegKeyExists(HKEY hKey, const std::wstring& SubKey)
{
    UniqueKey key;
    return Open(hKey, SubKey, KEY_QUERY_VALUE, key);
}

bool CreateRegKey(HKEY hKey, const std::wstring& SubKey)
{
    HKEY created = nullptr;
    const LSTATUS rc = ::RegCreateKeyW(hKey, SubKey.c_str(), &created);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    UniqueKey key(created);
    return true;
}

bool DeleteRegValue(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName)
{
    UniqueKey key;
    // The access the value deletion has always asked for (0x3F): query, set, create, enumerate,
    // notify and link.
    if (!Open(hKey, SubKey, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS |
                                KEY_NOTIFY | KEY_CREATE_LINK, key))
        return false;
    const LSTATUS rc = ::RegDeleteValueW(key.get(), ValueName.c_str());
    return rc == ERROR_SUCCESS || Fail(rc);
}

bool RegValueExists(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName)
{
    UniqueKey key;
    if (!Open(hKey, SubKey, KEY_QUERY_VALUE, key))
        return false;
    DWORD type = 0;
    DWORD bytes = 0;
    const LSTATUS rc = ::RegQueryValueExW(key.get(), ValueName.c_str(), nullptr, &type, nullptr, &bytes);
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA || Fail(rc);
}

bool WriteRegValue(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                   DWORD& ValueType, const RegValue& Value)
{
    UniqueKey key;
    if (!Open(hKey, SubKey, KEY_SET_VALUE, key))
        return false;

    switch (ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::wstring text;
        if (const auto* s = std::get_if<std::wstring>(&Value))
            text = *s;
        else if (const auto* n = std::get_if<std::int32_t>(&Value))
            text = std::to_wstring(*n);
        else
            return Fail(kNotConsistent);
        ValueType = LooksExpandable(text) ? REG_EXPAND_SZ : REG_SZ;
        return SetOddText(key.get(), ValueName, ValueType, text);
    }
    case REG_BINARY: {
        const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&Value);
        if (!bytes)
            return Fail(kNotConsistent);
        ValueType = REG_BINARY;
        return Set(key.get(), ValueName, REG_BINARY, bytes->data(), static_cast<DWORD>(bytes->size()));
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        const auto* n = std::get_if<std::int32_t>(&Value);
        if (!n)
            return Fail(kNotConsistent);
        // A big-endian request is stored as an ordinary REG_DWORD of the same number.
        ValueType = REG_DWORD;
        const std::uint32_t raw = static_cast<std::uint32_t>(*n);
        return Set(key.get(), ValueName, REG_DWORD, &raw, sizeof raw);
    }
    default:
        return Fail(kNotCompatible);
    }
}

bool WriteRegSZ(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                const std::wstring& Text)
{
    UniqueKey key;
    return Open(hKey, SubKey, KEY_SET_VALUE, key) && SetOddText(key.get(), ValueName, REG_SZ, Text);
}

bool WriteRegTerminatedSZ(HKEY hKey, const std::wstring& SubKey, const std::wstring& ValueName,
                          const std::wstring& Text)
{
    UniqueKey key;
    return Open(hKey, SubKey, KEY_SET_VALUE, key) &&
           Set(key.get(), ValueName, REG_SZ, Text.c_str(), static_cast<DWORD>((Text.size() + 1) * 2));
}
