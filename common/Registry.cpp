#include "common/Registry.h"

#include <mutex>

#include "common/ByteSwap.h"
#include "common/Handles.h"
#include "common/WinAPIError.h"

namespace {

std::mutex g_errorMutex;
std::wstring g_lastError;

bool Fail(LSTATUS code)
{
    SetLastRegError(GetAPIErrorText(static_cast<DWORD>(code)));
    return false;
}

} // namespace

void SetLastRegError(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_lastError = text;
}

std::wstring GetLastRegError()
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    return g_lastError;
}

std::int32_t SwapDWordBytes(std::int32_t value)
{
    return SwapLongBytes(value);
}

bool ReadRegValue(HKEY rootKey, const std::wstring& subKey, const std::wstring& valueName,
                  DWORD requestedType, RegValue& result)
{
    HKEY opened = nullptr;
    LSTATUS rc = ::RegOpenKeyExW(rootKey, subKey.c_str(), 0, KEY_QUERY_VALUE, &opened);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    UniqueKey key(opened);

    DWORD type = 0;
    DWORD cb = 0;
    rc = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &cb);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return Fail(rc);

    if (type != requestedType) {
        // No blank between the stored type and "instead": other programs' messages quote
        // this text as it stands.
        SetLastRegError(L"Registry data type was " + std::to_wstring(type) + L"instead of the requested " +
                        std::to_wstring(requestedType));
        return false;
    }

    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        // Room for cb bytes; the query tells how many it really wrote. An odd count ends in
        // half a character, which is dropped.
        std::wstring buffer((cb + 1) / 2, L'\0');
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        rc = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (rc != ERROR_SUCCESS)
            return Fail(rc);
        if (got & 1)
            --got;
        buffer.resize(got / 2);
        result = std::move(buffer);
        return true;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        std::uint32_t raw = 0;
        DWORD got = sizeof raw;
        rc = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&raw), &got);
        if (rc != ERROR_SUCCESS)
            return Fail(rc);
        // A shorter value holds no 32-bit number: reading it as one would invent the rest.
        if (got != sizeof raw)
            return Fail(ERROR_INVALID_DATA);
        const auto value = static_cast<std::int32_t>(raw);
        result = type == REG_DWORD ? value : SwapDWordBytes(value);
        return true;
    }
    default: {
        // One byte more than the data, left 0 at the end.
        std::vector<std::uint8_t> bytes(static_cast<size_t>(cb) + 1, 0);
        DWORD got = cb;
        rc = ::RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, bytes.data(), &got);
        if (rc != ERROR_SUCCESS)
            return Fail(rc);
        result = std::move(bytes);
        return true;
    }
    }
}
