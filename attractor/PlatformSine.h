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
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__MINGW32__) && defined(__i386__)
constexpr std::uint64_t QuietBit = std::uint64_t{1} << 51;
constexpr std::uint32_t HighExponent = 0x7FF00000u;

inline double PlatformSine(double x)
{
    // NaNs and infinities told apart by the bits of x where the x87 stored
    // it: testing the double itself would take it through an SSE register
    // and back, a store and a load more on the generator's longest chain.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if ((static_cast<std::uint32_t>(bits >> 32) & HighExponent) == HighExponent) [[unlikely]] {
        if ((bits << 12) != 0)
            return std::bit_cast<double>(bits | QuietBit);
        return std::numeric_limits<double>::quiet_NaN();
    }
    long double result;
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
        : "0"(static_cast<long double>(x))
        : "eax", "st(1)", "cc");
    return static_cast<double>(result);
}
#else
inline double PlatformSine(double x) { return std::sin(x); }
#endif
