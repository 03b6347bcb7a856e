// The platform's double-precision sine, as the fast generator calls it.
//
// On 32-bit Windows the MinGW-w64 runtime's sin is a call that classifies
// its argument, returns a NaN as it is (through the x87, which quietens a
// signalling one) and turns an infinity into the default NaN, and otherwise widens the argument to extended precision, runs
// the x87 fsin (reducing by fprem1 with the x87's own 2 pi first when fsin
// reports the argument out of its range, |x| >= 2^63), and rounds the
// result to double. The same steps inline give the same bits, without the
// call and the spills around it; a test compares the two under Wine over
// many arguments, the special ones included. Elsewhere it is the library's.
//
// Everything here has internal linkage: each translation unit keeps its own
// copy, so that one compiled for AVX2 never stands in for another's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__MINGW32__) && defined(__i386__)
#include <emmintrin.h>
#else
#include "LibraryMath.h"
#endif

namespace {

#if defined(__MINGW32__) && defined(__i386__)

constexpr std::uint64_t QuietBit = std::uint64_t{1} << 51;
constexpr std::uint32_t HighExponent = 0x7FF00000u;

// Runs fsin on x, which is neither a NaN nor infinite, and returns the
// result before the rounding to double.
inline Extended X87Sine(double x)
{
    Extended result;
    // st(1) is clobbered so that the compiler leaves a register free for 2 pi.
    asm("fsin\n\t"
        "fnstsw %%ax\n\t"
        "testl $0x400, %%eax\n\t"
        "jz 2f\n\t"
        "fldpi\n\t"
        "fadd %%st(0)\n\t"
        "fxch %%st(1)\n"
        "1:\n\t"
        "fprem1\n\t"
        "fnstsw %%ax\n\t"
        "testl $0x400, %%eax\n\t"
        "jnz 1b\n\t"
        "fstp %%st(1)\n\t"
        "fsin\n"
        "2:"
        : "=t"(result)
        : "0"(static_cast<Extended>(x))
        : "eax", "st(1)", "cc");
    return result;
}

// Tells NaNs and infinities apart by the bits of x where the x87 stored it:
// testing the double itself would take it through an SSE register and
// back, a store and a load more on the generator's longest chain.
inline bool NotFinite(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    return (static_cast<std::uint32_t>(bits >> 32) & HighExponent) == HighExponent;
}

inline double NotFiniteSine(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if ((bits << 12) != 0)
        return std::bit_cast<double>(bits | QuietBit);
    return std::numeric_limits<double>::quiet_NaN();
}

inline double PlatformSine(double x)
{
    if (NotFinite(x)) [[unlikely]]
        return NotFiniteSine(x);
    return static_cast<double>(X87Sine(x));
}

// The platform's sine of b from F = fsin(a) (unrounded) of a nearby a, with
// no fsin of its own, where that is certain: the perturbed orbit's
// arguments lie within about 2e-6 of the orbit's, so its two sines follow
// from the orbit's, and the generator runs half the fsins (each is slow,
// and the processor runs them one after another).
//
// The argument rests on the x87's documented accuracy: fsin reduces x by
// the multiple k P/4 of its octant, with the processor's own pi P (exact
// to 66 bits or more), so that fsin(x) is sin r(x), r(x) = x + k (pi - P)/4,
// within an ulp of extended precision; taken here as two, 2^-62 |sin r|.
// Where a and b lie in one octant, well away from its ends (the distance
// checked is 2^-36 in units of pi/4, against errors below 2^-41 in
// t = 4a/pi, computed in double precision, and below 2^-55 from P), both
// have the same k and r(b) - r(a) = b - a = d, exact in extended, so with
// S = sin r(a), C = cos r(a):
//   sin r(b) = S cos d + C sin d = S + C d - S d^2/2 - C d^3/6 + E,
// |E| < d^4 / 24 < 2^-72 for |d| <= 2^-17, which the check asks.
// F stands for S (error 2^-62 |F|); C is +-sqrt((1 - F)(1 + F)), its sign
// from where a lies in the sine's period (certain for |C| >= 2^-10, which is
// asked: the position is known within 2^-44 of a turn), within
// 2^-62 F^2/|C| + 2^-62 of cos r
// (the error of F over |C|, and three roundings), which for |C| >= 2^-10
// is at most 2^-51, and it multiplies d. With the value v computed in
// extended (rounding within 2^-63 |v| + 2^-80), fsin(b) lies within
//   B = 2^-60 |v| + 2^-51 |d| + 2^-70
// of v, with room to spare (2^-70 covers E and the absolute roundings).
// If v - B and v + B round to the same double, so does fsin(b): that double
// is the platform's sine. Otherwise (about one sine in seventy: near a double's
// midpoint, near an octant's end, near a zero of the sine or of the cosine,
// a not finite or beyond 1024) the caller takes fsin.
constexpr Extended Sixth = 1.0L / 6;
constexpr float Signs[2] = {1.0f, -1.0f};

// Rounds x to double and stores it straight from the x87 (a conversion in
// C++ would take it through an SSE register on its way to memory).
inline void StoreRounded(Extended x, double& out) { asm("fstl %0" : "=m"(out) : "t"(x)); }

// in[0] and in[1] are the orbit's arguments, out[0] and out[1] their sines
// (unrounded: orbit[0] and orbit[1]); in[2] and in[3] the perturbed ones.
// Stores out[2] and out[3] and returns the lanes it could not certify, as
// bits, which the caller takes by fsin.
inline int PerturbedSines(const double* in, const Extended* orbit, double* out)
{
    // What asks only for a and its sine, both lanes at once in double
    // precision (a * 4/pi is then within 2^-41 of its value for |a| <= 1024,
    // well inside the margin of 2^-36 and the quarter turns' 2^-12):
    // where a lies in its octant and in the sine's period, and whether the
    // cosine is at least 2^-10 (|sin| <= 1 - 2^-19 makes 1 - sin^2 >= 2^-20).
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const auto magnitudeOf = [&](__m128d x) { return _mm_and_pd(x, magnitude); };
    const __m128d toInteger = _mm_set1_pd(0x1.8p52);
    const auto fraction = [&](__m128d x) { return _mm_sub_pd(x, _mm_sub_pd(_mm_add_pd(x, toInteger), toInteger)); };
    const __m128d a = _mm_loadu_pd(in);
    const __m128d t = _mm_mul_pd(a, _mm_set1_pd(1.2732395447351628));
    const __m128d distance = magnitudeOf(_mm_sub_pd(_mm_loadu_pd(in + 2), a));
    const __m128d certain = _mm_and_pd(
        _mm_and_pd(_mm_cmple_pd(magnitudeOf(a), _mm_set1_pd(1024)), _mm_cmple_pd(distance, _mm_set1_pd(0x1p-17))),
        _mm_and_pd(_mm_cmpgt_pd(magnitudeOf(fraction(t)), _mm_add_pd(_mm_add_pd(distance, distance), _mm_set1_pd(0x1p-36))),
                   _mm_cmple_pd(magnitudeOf(_mm_loadu_pd(out)), _mm_set1_pd(1 - 0x1p-19))));
    // The cosine is negative from a quarter to three quarters of a turn.
    const int negative = _mm_movemask_pd(_mm_cmpgt_pd(magnitudeOf(fraction(_mm_mul_pd(t, _mm_set1_pd(0.125)))), _mm_set1_pd(0.25)));
    int refused = 3 & ~_mm_movemask_pd(certain);
    // The part of the bound that asks only for d (in double: ample here).
    double margin[2];
    _mm_storeu_pd(margin, _mm_add_pd(_mm_mul_pd(distance, _mm_set1_pd(0x1p-51)), _mm_set1_pd(0x1p-70)));
    for (int k = 0; k < 2; ++k) {
        if (refused >> k & 1)
            continue;
        const Extended sine = orbit[k];
        const Extended cosine = std::sqrt((1 - sine) * (1 + sine)) * Signs[negative >> k & 1];
        const Extended d = static_cast<Extended>(in[k + 2]) - in[k];
        const Extended dd = d * d;
        const Extended value = sine + (cosine * d - (sine * dd * 0.5L + cosine * dd * d * Sixth));
        StoreRounded(value, out[k + 2]);
        // Near 0 the bound exceeds the doubles' spacing, and this refuses.
        const Extended bound = 0x1p-60L * std::fabs(value) + margin[k];
        if (static_cast<double>(value - bound) != static_cast<double>(value + bound))
            refused |= 1 << k;
    }
    return refused;
}
#else
inline double PlatformSine(double x) { return LibrarySine(x); }
#endif

}  // namespace
