/*
 * Builds numbered exceptions and the component errors thrown as them. The constructor fixes the
 * 8-bit what() text once. RaiseComponentError chooses between a plain number and an object error
 * whose source names the running executable.
 */
#include "common/NumberedError.h"

#include <windows.h>

#include <cstdio>

#include "common/AnsiText.h"

NumberedError::NumberedError(std::int32_t number, std::wstring source, std::wstring description)
    : number_(number), source_(std::move(source)), description_(std::move(description))
{
    char num[32];
    // For 0x80043319 this gives "-2147208423 (0x80043319)".
    std::snprintf(num, sizeof num, "%ld (0x%08lX)", static_cast<long>(number_),
                  static_cast<unsigned long>(static_cast<std::uint32_t>(number_)));
    what_ = WideToAnsi(source_) + ": " + WideToAnsi(description_) + " " + num;
}

std::int32_t NumberedError::Code() const noexcept
{
    const auto n = static_cast<std::uint32_t>(number_);
    // 0x80043319 gives 13081; a plain 6 comes back as 6.
    if ((n & 0xFFFF0000u) == kObjectErrorBase)
        return static_cast<std::int32_t>(n & 0xFFFFu);
    return number_;
}

std::wstring ComponentErrorSource()
{
    std::wstring path(MAX_PATH, L'\0');
    // A result equal to the buffer size means truncation, so the buffer doubles until the whole
    // path fits.
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            path.clear();
            break;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name + L".WindowProc";
}

void RaiseComponentError(std::int32_t code, const std::wstring& text)
{
    if (code <= 1000)
        throw NumberedError(code, std::wstring(), std::wstring());
    throw NumberedError(ObjectErrorNumber(code), ComponentErrorSource(), text);
}
