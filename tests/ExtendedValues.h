// The tests' view of the core's extended type, whichever it is: the x87's
// long double or the software type of builds whose long double is another
// format (aarch64's and WebAssembly's quad). Only doubles convert to the
// software type at run time, so the tests build their values from doubles
// and from neighbours in extended precision.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sinecloud/Extended.h"

inline bool IsNan(Extended x) { return !(x == x); }

// The same 80-bit value: sign, exponent and significand.
inline bool SameBits(Extended a, Extended b)
{
#if LDBL_MANT_DIG == 64 && !SINECLOUD_PORTABLE_CORE
    return std::memcmp(&a, &b, 10) == 0;
#else
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
#endif
}

// The next value toward +infinity (up) or -infinity, for finite x.
inline Extended NextExtended(Extended x, bool up)
{
#if LDBL_MANT_DIG == 64 && !SINECLOUD_PORTABLE_CORE
    return std::nextafter(x, up ? INFINITY : -INFINITY);
#else
    constexpr std::uint16_t Sign = 0x8000;
    constexpr std::uint64_t Integer = std::uint64_t{1} << 63;
    const std::uint16_t signExponent = x.SignExponent();
    const std::uint64_t significand = x.Significand();
    if (significand == 0)  // a zero: the smallest subnormal of the direction's sign
        return Extended::FromBits(up ? 0 : Sign, 1);
    const bool negative = (signExponent & Sign) != 0;
    if (up != negative) {  // away from zero
        if (significand == ~std::uint64_t{0})
            return Extended::FromBits(signExponent + 1, Integer);
        return Extended::FromBits(signExponent, significand + 1);
    }
    // Toward zero; below the smallest normal significand the exponent
    // drops (to the subnormals, whose field is 0, from the field 1).
    if (significand == Integer && (signExponent & 0x7FFF) > 1)
        return Extended::FromBits(signExponent - 1, ~std::uint64_t{0});
    if (significand == Integer)
        return Extended::FromBits(signExponent & Sign, significand - 1);
    return Extended::FromBits(signExponent, significand - 1);
#endif
}

inline Extended ExtendedInfinity() { return static_cast<Extended>(std::numeric_limits<double>::infinity()); }
inline Extended ExtendedNan() { return static_cast<Extended>(std::numeric_limits<double>::quiet_NaN()); }
// The smallest positive subnormal of the 80-bit format, not of double.
inline Extended ExtendedDenormMin() { return NextExtended(Extended(0.0), true); }
