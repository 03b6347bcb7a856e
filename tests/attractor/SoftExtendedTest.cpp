// The software extended type against the x87 itself: every operation the
// core uses, over random operands of every kind and over the edges (ties,
// the exponent's limits, subnormals, infinities, NaNs), bit for bit.
#include "sinecloud/SoftExtended.h"
#include "X87Bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#if LDBL_MANT_DIG == 64

namespace {

// The x87's truncating conversions themselves, whose results the language
// leaves undefined for NaN and values out of range: the integer indefinite.
std::int32_t X87Truncate(long double x)
{
    std::int32_t result;
    asm("fisttpl %0" : "=m"(result) : "t"(x) : "st");
    return result;
}

std::int64_t X87Truncate64(long double x)
{
    std::int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(x) : "st");
    return result;
}

std::string Describe(SoftExtended v)
{
    std::ostringstream out;
    out << std::hex << v.SignExponent() << ':' << v.Significand();
    return out.str();
}

::testing::AssertionResult SameBits(SoftExtended expected, SoftExtended actual)
{
    if (expected.SignExponent() == actual.SignExponent() && expected.Significand() == actual.Significand())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "x87 " << Describe(expected) << ", software " << Describe(actual);
}

// Operands of every kind the format can hold but the unsupported ones
// (unnormals, pseudo-denormals): mostly normals of exponents near each
// other, so that sums cancel and round, and the rest near the limits.
class Operands {
public:
    explicit Operands(unsigned seed) : random_(seed) {}

    SoftExtended Next()
    {
        const std::uint16_t sign = Bits() & 1 ? 0x8000 : 0;
        const std::uint64_t integer = std::uint64_t{1} << 63;
        std::uint64_t significand = Bits() | integer;
        // Few set bits or few clear ones below the top: ties and carries.
        switch (Bits() % 4) {
        case 0: significand = integer | (Bits() & Bits() & Bits()); break;
        case 1: significand |= ~(Bits() & Bits() & Bits()) >> 1; break;
        default: break;
        }
        switch (Bits() % 16) {
        case 0: return SoftExtended::FromBits(sign, significand & ~integer);  // subnormal
        case 1: return SoftExtended::FromBits(sign, 0);
        case 2: return SoftExtended::FromBits(sign | 0x7FFF, integer);
        case 3: return SoftExtended::FromBits(sign | 0x7FFF, significand | (std::uint64_t{1} << 62));  // quiet
        case 4: {
            const std::uint64_t payload = (significand & ~(std::uint64_t{3} << 62)) | 1;
            return SoftExtended::FromBits(sign | 0x7FFF, integer | payload);  // signalling
        }
        case 5: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(1 + Bits() % 128), significand);
        case 6: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(0x7FFE - Bits() % 128), significand);
        case 7: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(1 + Bits() % 0x7FFE), significand);
        // Near the double's and the single's limits, for the conversions.
        case 8: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(16383 - 1075 + Bits() % 60), significand);
        case 9: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(16383 + 1020 + Bits() % 8), significand);
        case 10: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(16383 - 152 + Bits() % 30), significand);
        case 11: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(16383 + 124 + Bits() % 8), significand);
        default: return SoftExtended::FromBits(sign | static_cast<std::uint16_t>(16383 - 8 + Bits() % 48), significand);
        }
    }

    // A second operand near the first in exponent, often.
    SoftExtended Near(SoftExtended a)
    {
        const SoftExtended b = Next();
        const int exponent = a.SignExponent() & 0x7FFF;
        if (Bits() % 2 == 0 && exponent > 70 && exponent < 0x7FFF - 70)
            return SoftExtended::FromBits(static_cast<std::uint16_t>((b.SignExponent() & 0x8000) | (exponent - 65 + Bits() % 131)),
                                          b.Significand() | (std::uint64_t{1} << 63));
        return b;
    }

    std::uint64_t Bits() { return random_(); }

private:
    std::mt19937_64 random_;
};

constexpr int Pairs = 2000000;

TEST(SoftExtendedTest, ArithmeticMatchesTheX87)
{
    Operands operands(20261219);
    for (int i = 0; i < Pairs; ++i) {
        const SoftExtended a = operands.Next();
        const SoftExtended b = operands.Near(a);
        const volatile long double x = Native(a), y = Native(b);
        ASSERT_TRUE(SameBits(Soft(x + y), a + b)) << Describe(a) << " + " << Describe(b);
        ASSERT_TRUE(SameBits(Soft(x - y), a - b)) << Describe(a) << " - " << Describe(b);
        ASSERT_TRUE(SameBits(Soft(x * y), a * b)) << Describe(a) << " * " << Describe(b);
        ASSERT_TRUE(SameBits(Soft(x / y), a / b)) << Describe(a) << " / " << Describe(b);
        ASSERT_TRUE(SameBits(Soft(std::sqrt(x)), SquareRoot(a))) << "sqrt " << Describe(a);
        ASSERT_EQ(x < y, a < b) << Describe(a) << " < " << Describe(b);
        ASSERT_EQ(x <= y, a <= b) << Describe(a) << " <= " << Describe(b);
        ASSERT_EQ(x == y, a == b) << Describe(a) << " == " << Describe(b);
        ASSERT_EQ(x > y, a > b) << Describe(a) << " > " << Describe(b);
        ASSERT_EQ(x >= y, a >= b) << Describe(a) << " >= " << Describe(b);
    }
}

// The product and quotient of operands whose exact results lie halfway
// between two extended values, or next to halfway, and sums whose smaller
// term is half an ulp of the larger: where rounding to even decides.
TEST(SoftExtendedTest, TiesRoundToEven)
{
    Operands operands(77);
    for (int i = 0; i < Pairs / 4; ++i) {
        const std::uint64_t odd = operands.Bits() | (std::uint64_t{1} << 63) | 1;
        const int exponent = 16383 + static_cast<int>(operands.Bits() % 64) - 32;
        const SoftExtended a = SoftExtended::FromBits(static_cast<std::uint16_t>(exponent), odd);
        // Half an ulp of a, a little more and a little less, and 1 + 2^-64.
        const SoftExtended halfUlp = SoftExtended::FromBits(static_cast<std::uint16_t>(exponent - 64), 1ull << 63);
        const SoftExtended nearHalf =
            SoftExtended::FromBits(static_cast<std::uint16_t>(exponent - 64), (1ull << 63) | (operands.Bits() % 3));
        const SoftExtended justOver = SoftExtended::FromBits(16383, (1ull << 63) | (operands.Bits() % 4));
        for (const SoftExtended b : {halfUlp, nearHalf, -halfUlp, justOver, SoftExtended(0.5), SoftExtended(3)}) {
            const volatile long double x = Native(a), y = Native(b);
            ASSERT_TRUE(SameBits(Soft(x + y), a + b)) << Describe(a) << " + " << Describe(b);
            ASSERT_TRUE(SameBits(Soft(x - y), a - b)) << Describe(a) << " - " << Describe(b);
            ASSERT_TRUE(SameBits(Soft(x * y), a * b)) << Describe(a) << " * " << Describe(b);
            ASSERT_TRUE(SameBits(Soft(x / y), a / b)) << Describe(a) << " / " << Describe(b);
        }
    }
}

// Quotients whose exact value lies just below or above halfway between two
// extended values (an exact halfway quotient cannot occur): for an odd
// divisor y, the dividend x whose 64-bit quotient leaves the remainder
// (y - 1) / 2 or (y + 1) / 2, from x 2^64 = q y + r (x below y) or
// x 2^63 = q y + r (x from y up): x = r 2^-64 or r 2^-63 modulo y.
TEST(SoftExtendedTest, QuotientsNextToHalfway)
{
    using Wide = unsigned __int128;
    std::mt19937_64 random(1219);
    int checked = 0;
    while (checked < 40000) {
        const std::uint64_t y = random() | (std::uint64_t{1} << 63) | 1;
        const auto times = [y](std::uint64_t a, std::uint64_t b) { return static_cast<std::uint64_t>(Wide{a} * b % y); };
        std::uint64_t inverse = 1;  // 2^-64 modulo y, from the inverse of 2
        for (int k = 0; k < 64; ++k)
            inverse = times(inverse, (y >> 1) + 1);
        for (const std::uint64_t r : {y >> 1, (y >> 1) + 1}) {
            const std::uint64_t below = times(r, inverse);
            const Wide above = Wide{times(times(r, inverse), 2)} + y;
            for (const Wide x : {Wide{below}, above}) {
                if (x < (Wide{1} << 63) || x > ~std::uint64_t{0})
                    continue;
                const int exponent = 16383 + static_cast<int>(random() % 64) - 32;
                const SoftExtended a = SoftExtended::FromBits(static_cast<std::uint16_t>(exponent), static_cast<std::uint64_t>(x));
                const SoftExtended b = SoftExtended::FromBits(static_cast<std::uint16_t>((random() & 0x8000) | 16383), y);
                const volatile long double p = Native(a), q = Native(b);
                ASSERT_TRUE(SameBits(Soft(p / q), a / b)) << Describe(a) << " / " << Describe(b);
                ++checked;
            }
        }
    }
}

// The operands where the short paths end or turn: sums whose carry leaves
// the significand, before and after rounding; the last distance they take
// and the first they leave to the full form; differences that cancel to 64
// bits and fewer; products and quotients whose result is the largest or the
// smallest normal, or just beyond; ties; zeros with normals, subnormals,
// infinities and each other; narrowings at the double's and the single's
// ties and limits.
TEST(SoftExtendedTest, ShortPathEdgesMatchTheX87)
{
    const std::uint64_t ones = ~std::uint64_t{0}, integer = std::uint64_t{1} << 63;
    const auto v = [](int field, std::uint64_t significand, bool negative = false) {
        return SoftExtended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), significand);
    };
    const SoftExtended pairs[][2] = {
        {v(16383, ones), v(16383, ones)},                     // carry out of the significand
        {v(16383, ones), v(16383 - 64, integer)},             // a tie that carries out
        {v(16383, ones - 1), v(16383 - 64, integer)},         // a tie that stays
        {v(16383, ones), v(16383 - 63, integer | 1)},         // distance 63
        {v(16383, ones), v(16383 - 64, integer | 1)},         // distance 64
        {v(16383, integer | 1), v(16383 - 63, ones)},
        {v(16383, integer | 1), v(16383, integer, true)},     // cancelled to one bit
        {v(16384, integer), v(16383, ones, true)},            // cancelled across a binade
        {v(16384, integer), v(16383 - 1, ones, true)},
        {v(16383, integer | 5), v(16383, integer | 5, true)}, // to zero
        {v(1, integer | 3), v(1, integer, true)},             // to a subnormal
        {v(2, integer), v(1, ones, true)},
        {v(0x7FFE, ones), v(0x7FFE, ones)},                   // to infinity
        {v(0x7FFE, ones), v(0x7FFE - 64, integer)},
        {v(16383, 3ull << 62), v(16383, integer | 1)},        // products' ties: up to even
        {v(16383, 3ull << 62), v(16383, integer | 3)},        // and down
        {v(16383 + 8191, ones), v(16383 + 8192, ones)},       // the largest normal product, and beyond
        {v(16383 + 8191, integer), v(16383 + 8192, integer)},
        {v(16383 - 8191, integer), v(16383 - 8191, integer)}, // the smallest, and below
        {v(16383 - 8191, integer), v(16383 - 8192, ones)},
        {v(16383 - 8191, integer | 1), v(16383 + 8190, ones)}, // quotients at the limits
        {v(16383 + 8191, ones), v(16383 - 8191, integer)},
        {v(1, integer), v(16384, integer)},
        {v(1, ones), v(16383, ones - 1)},
        {v(0, 0), v(16383, integer | 9)},                     // zeros
        {v(0, 0, true), v(16383, integer | 9)},
        {v(0, 0), v(16400, ones, true)},
        {v(0, 0), v(0, 0, true)},
        {v(0, 0, true), v(0, 0, true)},
        {v(0, 0), v(0, 0)},
        {v(0, 0, true), v(0, 12345)},                         // a zero and a subnormal
        {v(0, 0), v(0x7FFF, integer, true)},                  // and an infinity
        {v(0, 0), v(0x7FFF, integer | 7)},                    // and a NaN
        {v(16383, integer | 9), v(16383, integer | 9)},       // equal, for the comparisons
        {v(16383, integer | 9), v(16383, integer | 9, true)},
        {v(16383, integer | 9, true), v(16383, integer | 8, true)},
        {v(16382, ones, true), v(16383, integer, true)},
    };
    for (const auto& pair : pairs) {
        for (const SoftExtended a : {pair[0], -pair[0]}) {
            for (const SoftExtended b : {pair[1], -pair[1]}) {
                for (int order = 0; order < 2; ++order) {
                    const SoftExtended p = order == 0 ? a : b, q = order == 0 ? b : a;
                    const volatile long double x = Native(p), y = Native(q);
                    ASSERT_TRUE(SameBits(Soft(x + y), p + q)) << Describe(p) << " + " << Describe(q);
                    ASSERT_TRUE(SameBits(Soft(x - y), p - q)) << Describe(p) << " - " << Describe(q);
                    ASSERT_TRUE(SameBits(Soft(x * y), p * q)) << Describe(p) << " * " << Describe(q);
                    ASSERT_TRUE(SameBits(Soft(x / y), p / q)) << Describe(p) << " / " << Describe(q);
                    ASSERT_EQ(x < y, p < q) << Describe(p) << " < " << Describe(q);
                    ASSERT_EQ(x <= y, p <= q) << Describe(p) << " <= " << Describe(q);
                    ASSERT_EQ(x == y, p == q) << Describe(p) << " == " << Describe(q);
                }
            }
        }
    }
    const SoftExtended narrowed[] = {
        v(16383, integer | 0x400),               // the double's ties: to even, down
        v(16383, integer | 0xC00),               // and up
        v(16383, ones),                          // a carry into the exponent
        v(16383 + 1023, ones),                   // to infinity
        v(16383 + 1023, ones - 0x7FF),           // the largest double
        v(16383 - 1022, integer | 0x400),        // the smallest normal double
        v(16383 - 1023, ones),                   // a subnormal that rounds up to it
        v(16383, integer | (std::uint64_t{1} << 39)),        // the single's tie
        v(16383, integer | (std::uint64_t{3} << 39)),
        v(16383 + 127, ones),                    // the single's infinity
        v(16383 - 126, integer | 1),             // its smallest normal
        v(16383 - 127, ones),
    };
    for (const SoftExtended n : narrowed) {
        for (const SoftExtended a : {n, -n}) {
            const volatile long double x = Native(a);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(x)), std::bit_cast<std::uint64_t>(static_cast<double>(a)))
                << Describe(a);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(x)), std::bit_cast<std::uint32_t>(static_cast<float>(a)))
                << Describe(a);
        }
    }
}

TEST(SoftExtendedTest, ConversionsMatchTheX87)
{
    Operands operands(4242);
    for (int i = 0; i < Pairs; ++i) {
        const SoftExtended a = operands.Next();
        const volatile long double x = Native(a);
        const auto d = static_cast<double>(x);
        const auto f = static_cast<float>(x);
        const SoftExtended asDouble(static_cast<double>(a)), asFloat(static_cast<float>(a));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(static_cast<double>(a))) << Describe(a);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(static_cast<float>(a))) << Describe(a);
        // Widening is exact, a signalling NaN quietened on the way.
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(d)), asDouble)) << Describe(a);
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(f)), asFloat)) << Describe(a);
        // The truncations in and just outside the 32-bit and 64-bit ranges.
        const auto scaledTo = [&](int bits) {
            return SoftExtended::FromBits(
                static_cast<std::uint16_t>((a.SignExponent() & 0x8000) | (16383 + operands.Bits() % (bits + 2))),
                a.Significand() | (std::uint64_t{1} << 63));
        };
        for (const SoftExtended v : {a, scaledTo(32), scaledTo(64)}) {
            ASSERT_EQ(X87Truncate(Native(v)), static_cast<std::int32_t>(v)) << Describe(v);
            ASSERT_EQ(X87Truncate64(Native(v)), static_cast<std::int64_t>(v)) << Describe(v);
        }
        // Integers of every width.
        const auto wide = static_cast<std::int64_t>(operands.Bits() >> (operands.Bits() % 64));
        const auto narrow = static_cast<std::int32_t>(operands.Bits());
        const std::uint64_t unsignedWide = operands.Bits();
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(wide)), SoftExtended(wide))) << wide;
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(-wide)), SoftExtended(-wide))) << -wide;
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(narrow)), SoftExtended(narrow))) << narrow;
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(unsignedWide)), SoftExtended(unsignedWide))) << unsignedWide;
    }
}

// The truncations at the ends of both ranges, where the x87 still gives
// the most negative value or already the indefinite one.
TEST(SoftExtendedTest, TruncationAtTheRangesEnds)
{
    const long double edges[] = {2147483647.5L, 2147483648.0L, -2147483648.0L, -2147483648.5L, -2147483649.0L,
                                 0x1p63L, -0x1p63L, -0x1p63L - 1, 0x1p63L - 1, 0.999L, -0.999L};
    for (const long double x : edges) {
        ASSERT_EQ(X87Truncate(x), static_cast<std::int32_t>(Soft(x))) << static_cast<double>(x);
        ASSERT_EQ(X87Truncate64(x), static_cast<std::int64_t>(Soft(x))) << static_cast<double>(x);
    }
}

// The doubles and singles of every kind, widened: subnormals, the largest
// and smallest, zeros, infinities and NaNs of both kinds.
TEST(SoftExtendedTest, WideningEveryKindOfDoubleAndSingle)
{
    const std::uint64_t doubles[] = {0, 0x8000000000000000, 1, 0x000FFFFFFFFFFFFF, 0x0010000000000000,
                                     0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0xFFF0000000000000,
                                     0x7FF8000000000000, 0x7FF0000000000001, 0xFFF4000000000000, 0x3FF0000000000001};
    for (const std::uint64_t bits : doubles) {
        const volatile double d = std::bit_cast<double>(bits);
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(d)), SoftExtended(std::bit_cast<double>(bits)))) << std::hex << bits;
    }
    const std::uint32_t singles[] = {0, 0x80000000, 1, 0x007FFFFF, 0x00800000, 0x7F7FFFFF,
                                     0x7F800000, 0xFF800000, 0x7FC00000, 0x7F800001, 0xFFA00000};
    for (const std::uint32_t bits : singles) {
        const volatile float f = std::bit_cast<float>(bits);
        ASSERT_TRUE(SameBits(Soft(static_cast<long double>(f)), SoftExtended(std::bit_cast<float>(bits)))) << std::hex << bits;
    }
}

TEST(SoftExtendedTest, ConstantsAreTheirDoubles)
{
    constexpr SoftExtended half = 0.5L, third = 1.0 / 3;
    EXPECT_TRUE(SameBits(Soft(0.5L), half));
    EXPECT_TRUE(SameBits(Soft(static_cast<long double>(1.0 / 3)), third));
    static_assert(SoftExtended(2) * SoftExtended(3) == SoftExtended(6));
}

}  // namespace

#else
TEST(SoftExtendedTest, ArithmeticMatchesTheX87) { GTEST_SKIP() << "this build's long double is not the x87's"; }
#endif
