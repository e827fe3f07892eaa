/*
 * Converts text between wide strings and the system ANSI code page. Each direction makes a first
 * call to measure the output length, then a second call to fill a string of exactly that size.
 */
#include "common/AnsiText.h"

#include <windows.h>

#include <climits>

std::wstring AnsiToWide(std::string_view text)
{
    // Empty input, or input longer than the int count the API accepts, returns an empty string; so
    // does a conversion that reports no output.
    if (text.empty() || text.size() > INT_MAX)
        return std::wstring();
    const int len = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), len, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), len, out.data(), n);
    return out;
}

std::string WideToAnsi(std::wstring_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return std::string();
    const int len = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), len, out.data(), n, nullptr, nullptr);
    return out;
}
