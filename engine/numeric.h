#pragma once

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanta::engine {

// A floating-point value that does not fit the integer type it is converted to.
class ConversionOverflow : public std::range_error {
public:
    using std::range_error::range_error;
};

// The integer nearest to v, halves going to the even neighbour (the default rounding mode).
// Throws ConversionOverflow when the result does not fit T.
// (std::llrint rounds like std::nearbyint in the default mode and compiles to one instruction.)
template <typename T>
T toNearest(double v)
{
    static_assert(sizeof(T) <= 4, "for the program's 8-, 16- and 32-bit integers");
    if (!(v > -4.0e9 && v < 4.0e9)) // also refuses NaN
        throw ConversionOverflow("value out of range of the integer type");
    const long long r = std::llrint(v);
    if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max())
        throw ConversionOverflow("value out of range of the integer type");
    return static_cast<T>(r);
}

// The integer part of v: the largest whole number not above v.
// Throws ConversionOverflow when the result does not fit T.
template <typename T>
T integerPart(double v)
{
    const double r = std::floor(v);
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        throw ConversionOverflow("value out of range of the integer type");
    return static_cast<T>(r);
}

} // namespace orvanta::engine
