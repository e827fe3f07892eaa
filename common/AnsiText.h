// Conversion between the programs' wide text and the 8-bit text of the system's ANSI code
// page, in which event names, window-property names and the error log travel.
#pragma once

#include <string>
#include <string_view>

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
