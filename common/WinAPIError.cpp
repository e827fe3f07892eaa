/*
 * Asks the system for an error code's message in the default language, into 256 characters; empty
 * when none.
 */
#include "common/WinAPIError.h"

std::wstring GetAPIErrorText(DWORD code)
{
    wchar_t buffer[256] = {};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     code, 0, buffer, 256, nullptr);
    if (n == 0 || n > 256)
        return std::wstring();
    return std::wstring(buffer, n);
}
