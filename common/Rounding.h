// The system's rounding wherever a real number becomes a whole one: the nearest whole number,
// halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The standard functions round
// that way in the default floating-point mode, which nothing in the system changes.
#pragma once

#include <cmath>

inline double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

inline float RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

// The same rule straight into a whole number, for pixel loops.
inline long RoundHalfEvenToLong(float value)
{
    return std::lrint(value);
}
