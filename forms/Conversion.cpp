#include "forms/Conversion.h"

#include "common/Rounding.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Conversion {

namespace {

bool IsSkipped(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

int DigitValue(wchar_t c, int radix)
{
    int v = -1;
    if (c >= L'0' && c <= L'9')
        v = c - L'0';
    else if (c >= L'a' && c <= L'f')
        v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F')
        v = c - L'A' + 10;
    return v < radix ? v : -1;
}

// Hexadecimal and octal digits make a bit pattern; its width decides the sign, as the
// runtime's 16-bit and 32-bit integer types do.
double ReadRadix(const std::wstring& s, size_t pos, int radix)
{
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (; pos < s.size(); ++pos) {
        const int d = DigitValue(s[pos], radix);
        if (d < 0)
            break;
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) {
            tooLarge = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (tooLarge)
        return std::numeric_limits<double>::infinity();
    if (value <= 0xFFFF)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

double Val(std::wstring_view Text)
{
    std::wstring s;
    s.reserve(Text.size());
    for (wchar_t c : Text)
        if (!IsSkipped(c))
            s.push_back(c);

    if (s.size() >= 2 && s[0] == L'&') {
        if (s[1] == L'H' || s[1] == L'h')
            return ReadRadix(s, 2, 16);
        if (s[1] == L'O' || s[1] == L'o')
            return ReadRadix(s, 2, 8);
        return 0.0;
    }

    // Collect the longest prefix that forms a decimal number, then let the C library convert
    // it, so the value is the correctly rounded double of the digits.
    std::string number;
    size_t i = 0;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        number.push_back(static_cast<char>(s[i++]));
    bool digits = false;
    while (i < s.size() && IsDigit(s[i])) {
        number.push_back(static_cast<char>(s[i++]));
        digits = true;
    }
    if (i < s.size() && s[i] == L'.') {
        number.push_back('.');
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            number.push_back(static_cast<char>(s[i++]));
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < s.size() && (s[i] == L'E' || s[i] == L'e' || s[i] == L'D' || s[i] == L'd')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-'))
            exponent.push_back(static_cast<char>(s[j++]));
        bool expDigits = false;
        while (j < s.size() && IsDigit(s[j])) {
            exponent.push_back(static_cast<char>(s[j++]));
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    // strtod gives HUGE_VAL of the right sign on overflow, and 0 or a denormal on underflow.
    return std::strtod(number.c_str(), nullptr);
}

namespace {

template <typename T>
bool RoundInto(double Value, T& Result)
{
    if (!std::isfinite(Value))
        return false;
    const double r = ::RoundHalfEven(Value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    Result = static_cast<T>(r);
    return true;
}

} // namespace

bool CInt(double Value, std::int16_t& Result)
{
    return RoundInto(Value, Result);
}

bool CLng(double Value, std::int32_t& Result)
{
    return RoundInto(Value, Result);
}

} // namespace Conversion
