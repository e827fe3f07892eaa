#pragma once
// The forms runtime's conversions of text and real numbers to numbers.

#include <cstdint>
#include <string_view>

#include "common/Rounding.h"

namespace Conversion {

// Reads the number at the start of a text, the forms runtime's way:
// - blanks, tabs and line feeds are skipped everywhere, also between digits ("1 2" reads 12);
// - an optional sign, then a decimal number with an optional point and exponent (E or D),
//   or a hexadecimal (&H) or octal (&O) whole number;
// - reading stops at the first character that cannot continue the number;
// - a text without a number reads as 0.
// Hexadecimal and octal numbers of up to 16 bits read as a signed 16-bit value and of up to
// 32 bits as a signed 32-bit value (&HFFFF is -1). A number too large for a double, or a
// hexadecimal or octal number of more than 32 bits, reads as an infinity of its sign.
double Val(std::wstring_view Text);

// The runtime's rounding is the system's one: halves to the even neighbour.
inline double RoundHalfEven(double Value)
{
    return ::RoundHalfEven(Value);
}

// Rounds halves to even into a 16-bit (CInt) or 32-bit (CLng) integer. False, leaving Result
// unchanged, when the value is not a number or the rounded value does not fit.
bool CInt(double Value, std::int16_t& Result);
bool CLng(double Value, std::int32_t& Result);

} // namespace Conversion
