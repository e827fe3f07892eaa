// Byte order: big-endian fields of files (PNG, icons) and registry values read back to front.
#pragma once

#include <cstdint>

// The four bytes in reverse order, the sign bit moving with its byte.
constexpr std::int32_t SwapLongBytes(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24));
}

constexpr std::uint16_t SwapIntegerBytes(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}
