// Extended-precision helpers shared by the generator and the renderer: the
// one extended type and the one guarded float-to-integer conversion. Part
// of the core's door: its orbit pairs and the front ends' frame clock take
// the type too.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

// The x87's 80-bit format: the hardware's where long double is it (the x86
// builds), else the same arithmetic in software (the portable core:
// WebAssembly's and ARM64's long double is IEEE quad).
#if LDBL_MANT_DIG == 64 && !SINECLOUD_PORTABLE_CORE
using Extended = long double;
#else
#include "SoftExtended.h"
using Extended = SoftExtended;
#endif

// The pictures depend on every rounding step: whatever flags the build was
// given, the compiler must not reassociate, use reciprocals, assume finite
// values or drop signed zeros.
#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__ || defined(__ASSOCIATIVE_MATH__) || \
    defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "-ffast-math, -Ofast and their parts change the pictures; build without them"
#endif

// Internal linkage, so that a copy compiled for AVX2 never stands in for
// another translation unit's.
namespace {

#if LDBL_MANT_DIG == 64 && !SINECLOUD_PORTABLE_CORE
// The builtin rather than std::sqrt, whose out-of-line copy the AVX2
// generator would share with the others.
inline Extended SquareRoot(Extended x) { return __builtin_sqrtl(x); }
#endif

// Truncates toward zero; a value with no 32-bit integer result (NaN,
// infinity, out of range) gives 0 instead of the undefined behaviour of a
// plain cast. Both bounds are exact in extended, and NaN fails the test.
constexpr std::int32_t TruncateToInt32(Extended value)
{
    if (!(value > -2147483649.0L && value < 2147483648.0L))
        return 0;
    return static_cast<std::int32_t>(value);
}

// The same result as TruncateToInt32 without the x87 control-word round trip
// that a truncating conversion of Extended costs. d = double(v) rounds to
// nearest; rounding is monotonic and every integer in range is a double, so
// d lands on the far side of no integer: trunc(d) == trunc(v) unless d is
// itself an integer that v is not (then v may lie just below or above it,
// and the exact conversion decides). Outside the range the same holds for
// the two bounds, which are integers too.
inline std::int32_t TruncateToInt32Fast(Extended value)
{
    const double rounded = static_cast<double>(value);
    if (rounded > -2147483649.0 && rounded < 2147483648.0) {
        const auto whole = static_cast<std::int32_t>(rounded);
        if (static_cast<double>(whole) == rounded && static_cast<Extended>(rounded) != value)
            return TruncateToInt32(value);
        return whole;
    }
    if (rounded == -2147483649.0 || rounded == 2147483648.0)
        return TruncateToInt32(value);
    return 0;  // NaN, infinite, or beyond a bound by more than rounding moves
}

}  // namespace
