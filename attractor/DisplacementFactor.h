// The factor that pulls the displacement back to its length:
// Displacement / sqrt(squared), for a squared length that is a double, with
// the extended type's two roundings.
//
// On the software type the root and the quotient were a sixth of the
// generator's time in WebAssembly. Both take a double's operation here and
// correct it by an exact remainder, which gives the 11 bits below the
// double's and the rounding, with a certificate: the correction is good
// to 2^-38 of the last place, so where it lies within 2^-20 of a rounding
// boundary, or the result might leave the binade the double's
// lies in, or an operand is not a positive normal value, the type's own
// operations decide. The remainders come from 64-bit integer products that
// wrap (WebAssembly has no FMA, and no 128-bit arithmetic of its own), and
// no double expression here changes its value if the compiler contracts it.
#pragma once

#include <cfloat>
#include <cstdint>

#include "sinecloud/Extended.h"
#if defined(__SIZEOF_INT128__)
#include "sinecloud/SoftExtended.h"
#endif

namespace {

// The displacement's length, a double widened unchanged.
constexpr double DisplacementLength = 1e-6;
constexpr Extended Displacement = DisplacementLength;

#if defined(__SIZEOF_INT128__)
namespace factor {

constexpr std::uint64_t Stored = (std::uint64_t{1} << 52) - 1, Hidden = std::uint64_t{1} << 52;
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
constexpr int DoubleBias = 1023, ExtendedBias = 16383;

// The nearest integer to a correction c (|c| below 2^51) as the last
// places to add, if c lies farther than 2^-20 from halfway between two:
// the certificate. The sum with 1.5 2^52 holds the integer in its low bits
// (no conversion, which WebAssembly guards against overflow).
[[gnu::always_inline]] inline bool Certain(double c, std::int64_t& places)
{
    constexpr double Shift = 0x1.8p52;
    const double shifted = c + Shift;
    places = BitCast<std::int64_t>(shifted) - BitCast<std::int64_t>(Shift);
    return __builtin_fabs(c - (shifted - Shift)) < 0.5 - 0x1p-20;
}

// A double from an integer under 2^63: the signed conversion, one
// instruction where the unsigned one takes several.
[[gnu::always_inline]] inline double AsDouble(std::uint64_t v) { return static_cast<double>(static_cast<std::int64_t>(v)); }

}  // namespace factor

// sqrt(x) rounded to the software type, for every double x.
[[gnu::always_inline]] inline SoftExtended SquareRootOfDouble(double x)
{
    using namespace factor;
    const auto bits = BitCast<std::uint64_t>(x);
    const auto field = static_cast<int>(bits >> 52);  // with the sign: negatives fail the test
    if (static_cast<unsigned>(field - 1) < 2046u) {
        // x = m 2^(e - 52) = x' 2^(2h), x' = m 2^(odd - 52) in [1, 4).
        const int e = field - DoubleBias, odd = e & 1, h = (e - odd) >> 1;
        const std::uint64_t m = (bits & Stored) | Hidden;
        const double root = __builtin_sqrt(BitCast<double>((bits & Stored) | static_cast<std::uint64_t>(DoubleBias + odd) << 52));
        // The root is r 2^-52 in [1, 2), as is sqrt(x'): their 64-bit
        // significands differ by the places below the double's.
        const std::uint64_t r = (BitCast<std::uint64_t>(root) & Stored) | Hidden;
        // (x' - root^2) 2^104, at most 2^53 in magnitude: exact modulo 2^64.
        const auto remainder = static_cast<std::int64_t>((m << (52 + odd)) - r * r);
        // sqrt(x') - root = remainder / (sqrt(x') + root), in places of
        // 2^-63, within 2^10 of zero; taken over 2 root, within 2^-42.
        std::int64_t places = 0;
        if (Certain(static_cast<double>(remainder) * 1024.0 / AsDouble(r), places))
            return SoftExtended::FromBits(static_cast<std::uint16_t>(ExtendedBias + h),
                                          (r << 11) + static_cast<std::uint64_t>(places));
    }
    return SquareRoot(SoftExtended(x));
}

// n / d rounded to the software type, for every double n and every d.
[[gnu::always_inline]] inline SoftExtended QuotientOfDouble(double n, SoftExtended d)
{
    using namespace factor;
    const auto bits = BitCast<std::uint64_t>(n);
    const auto field = static_cast<int>(bits >> 52);
    const int dField = d.SignExponent();  // with the sign
    const std::uint64_t y = d.Significand();
    if (static_cast<unsigned>(field - 1) < 2046u && static_cast<unsigned>(dField - 1) < 0x7FFEu && y >= IntegerBit) {
        // n' = x 2^-52 and d' = y 2^-63, both in [1, 2); y = high 2^11 +
        // low, high its top 53 bits rounded (2^53 at the top), low within
        // 2^10 of zero.
        const std::uint64_t x = (bits & Stored) | Hidden;
        const std::uint64_t high = (y >> 11) + (y >> 10 & 1);
        const auto low = static_cast<std::int64_t>(y - (high << 11));
        // q = n' / high' in [1/2, 2), within 1.5 of its last place of n' / d'.
        const auto q = BitCast<std::uint64_t>(AsDouble(x) / AsDouble(high));
        const int below = DoubleBias - static_cast<int>(q >> 52);  // 1 for q under 1
        const std::uint64_t z = (q & Stored) | Hidden;            // q = z 2^-(52 + below)
        // (n' - q d') 2^(115 + below) = 2^11 (x 2^(52 + below) - z high) - z low:
        // the bracket at most 2^52 in magnitude (exact modulo 2^64), the
        // product under 2^63.
        const auto bracket = static_cast<std::int64_t>((x << (52 + below)) - z * high);
        const double remainder =
            static_cast<double>(bracket) * 2048.0 - static_cast<double>(static_cast<std::int64_t>(z) * low);
        // n' / d' - q in places of 2^-(63 + below): remainder 2^11 / y,
        // within 3 2^10 of zero; over high, within 2^-38.
        std::int64_t places = 0;
        const int resultField = (field - DoubleBias) - (dField - ExtendedBias) - below + ExtendedBias;
        if (Certain(remainder / AsDouble(high), places)) {
            // At or under 2^63 (by wrapping, for one over 2^64) the exact
            // quotient may lie in another binade.
            const std::uint64_t significand = (z << 11) + static_cast<std::uint64_t>(places);
            if (significand > IntegerBit && static_cast<unsigned>(resultField - 1) < 0x7FFEu)
                return SoftExtended::FromBits(static_cast<std::uint16_t>(resultField), significand);
        }
    }
    return SoftExtended(n) / d;
}

// The factor in the software type, whichever type the core uses.
[[gnu::always_inline]] inline SoftExtended SoftDisplacementFactor(double squared)
{
    return QuotientOfDouble(DisplacementLength, SquareRootOfDouble(squared));
}
#endif

[[gnu::always_inline]] inline Extended DisplacementFactor(double squared)
{
#if LDBL_MANT_DIG == 64 && !SINECLOUD_PORTABLE_CORE
    return Displacement / SquareRoot(static_cast<Extended>(squared));
#else
    return SoftDisplacementFactor(squared);
#endif
}

}  // namespace
