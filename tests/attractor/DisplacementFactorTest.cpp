// The displacement factor's short paths against the x87 itself, bit for
// bit: the root of a double, the quotient of a double by an extended
// value, and the factor, over random operands of the generator's range and
// of every kind, over operands built to lie next to a rounding boundary
// (where the certificate must send them to the exact operations), next to
// a power of two, and the special values.
#include "DisplacementFactor.h"
#include "X87Bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#if LDBL_MANT_DIG == 64

namespace {

using Wide = unsigned __int128;

std::string Describe(SoftExtended v)
{
    std::ostringstream out;
    out << std::hex << v.SignExponent() << ':' << v.Significand();
    return out.str();
}

std::string Describe(double x)
{
    std::ostringstream out;
    out << std::hexfloat << x << " (" << std::hex << BitCast<std::uint64_t>(x) << ')';
    return out.str();
}

::testing::AssertionResult SameBits(long double expected, SoftExtended actual)
{
    const SoftExtended e = Soft(expected);
    if (e.SignExponent() == actual.SignExponent() && e.Significand() == actual.Significand())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "x87 " << Describe(e) << ", short path " << Describe(actual);
}

// The x87's root, quotient and factor of the same operands.
long double X87Root(double x)
{
    const volatile long double wide = x;
    return __builtin_sqrtl(wide);
}

long double X87Quotient(double n, SoftExtended d)
{
    const volatile long double wide = n, divisor = Native(d);
    return wide / divisor;
}

long double X87Factor(double squared)
{
    const volatile long double displacement = DisplacementLength;
    return displacement / X87Root(squared);
}

::testing::AssertionResult FactorMatches(double squared)
{
    if (auto root = SameBits(X87Root(squared), SquareRootOfDouble(squared)); !root)
        return root << " for the root of " << Describe(squared);
    if (auto factor = SameBits(X87Factor(squared), SoftDisplacementFactor(squared)); !factor)
        return factor << " for the factor of " << Describe(squared);
    return ::testing::AssertionSuccess();
}

double FromBits(std::uint64_t bits) { return BitCast<double>(bits); }

// The root's hard cases: m 2^(74 + odd) = X^2 + X + D with a small even D
// (m of 53 bits, X of 64), so that sqrt(x') 2^63 = X + 1/2 + (D - 1/4) /
// (2X + 1), as near halfway between two extended values as D is small.
// Y = 2X + 1 solves Y^2 = c = 1 - 4D modulo 2^(76 + odd): c times the
// inverse root of c (Newton's steps z (3 - c z^2) / 2, from 3 bits), and
// the three other roots.
std::vector<double> RootsNextToHalfway(std::mt19937_64& random, int count)
{
    std::vector<double> out;
    while (static_cast<int>(out.size()) < count) {
        const int odd = static_cast<int>(random() & 1), bits = 76 + odd;
        const Wide mask = (Wide{1} << bits) - 1;
        // |D| from 2 to 2^50: from 2^-64 of the last place from halfway to
        // 2^-14, on both sides of the certificate's 2^-20.
        const int scale = 1 + static_cast<int>(random() % 50);
        const auto magnitude = static_cast<std::int64_t>(((random() >> 14) & ((std::uint64_t{1} << scale) - 1)) | 1) * 2;
        const std::int64_t d = random() & 1 ? magnitude : -magnitude;
        const Wide c = (Wide{1} - (static_cast<Wide>(d) << 2)) & mask;
        Wide z = 1;
        for (int k = 0; k < 7; ++k)
            z *= (Wide{3} - c * z * z) >> 1;
        const Wide y = (c * z) & mask;
        for (const Wide root : {y, (Wide{0} - y) & mask, (y + (Wide{1} << (bits - 1))) & mask,
                                (Wide{0} - y + (Wide{1} << (bits - 1))) & mask}) {
            const Wide x = root >> 1;
            if (x < (Wide{1} << 63) || x > ~std::uint64_t{0})
                continue;
            const Wide square = x * x + x + static_cast<Wide>(d);
            const Wide m = square >> (bits - 2);
            if (m < (Wide{1} << 52) || m >= (Wide{1} << 53))
                continue;
            // m 2^(odd - 52) times an even power of two.
            const int half = static_cast<int>(random() % 1000) - 500;
            const int field = 1023 + odd + 2 * half;
            out.push_back(FromBits(static_cast<std::uint64_t>(field) << 52 | (static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << 52) - 1))));
        }
    }
    return out;
}

// The quotient's hard cases: 2 x 2^g = W y + e for an odd W of 65 bits, a
// small odd e and g = 74 or 75, so that x 2^g / y = (W - 1) / 2 + 1/2 +
// e / 2y, as near halfway as e is small: W = -e / y modulo 2^(g + 1), kept
// where W has 65 bits and x 53.
struct QuotientCase {
    std::uint64_t x, y;
};

std::vector<QuotientCase> QuotientsNextToHalfway(std::mt19937_64& random, int count)
{
    std::vector<QuotientCase> out;
    while (static_cast<int>(out.size()) < count) {
        const std::uint64_t y = random() | (std::uint64_t{1} << 63) | 1;
        const int g = 74 + static_cast<int>(random() & 1);
        const Wide mask = (Wide{1} << (g + 1)) - 1;
        Wide inverse = y;  // 1 / y modulo 2^(g + 1), by Newton's steps from 3 bits
        for (int k = 0; k < 7; ++k)
            inverse = (inverse * (Wide{2} - y * inverse)) & mask;
        // |e| from 1 to 2^50: from 2^-64 of the last place from halfway to
        // 2^-14, on both sides of the certificate's 2^-20 (one W in 2^11
        // has 65 bits).
        for (int attempt = 0; attempt < 4096; ++attempt) {
            const std::uint64_t bits = random();
            const int scale = 1 + static_cast<int>(bits % 50);
            const auto e = static_cast<std::int64_t>((bits >> 14) & ((std::uint64_t{1} << scale) - 1)) | 1;
            const bool negative = (bits >> 8 & 1) != 0;
            const Wide w = (static_cast<Wide>(e) * (negative ? inverse : Wide{0} - inverse)) & mask;
            if (w < (Wide{1} << 64) || w >= (Wide{1} << 65))
                continue;
            const Wide half = (w >> 1) * y + ((Wide{y} + static_cast<Wide>(negative ? -e : e)) >> 1);  // (W y + e) / 2
            const Wide x = half >> g;
            if (x >= (Wide{1} << 52) && x < (Wide{1} << 53))
                out.push_back({static_cast<std::uint64_t>(x), y});
        }
    }
    return out;
}

TEST(DisplacementFactorTest, GeneratorRangeMatchesTheX87)
{
    // Squared lengths of the displacement (1e-12) grown or shrunk by up
    // to 10^6, log-uniform; then every exponent of the normal doubles.
    std::mt19937_64 random(38);
    std::uniform_real_distribution<double> decades(-6.0, 6.0);
    for (int i = 0; i < 3000000; ++i) {
        const double squared = 1e-12 * std::pow(10.0, decades(random));
        ASSERT_TRUE(FactorMatches(squared));
    }
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t field = 1 + random() % 2046;
        ASSERT_TRUE(FactorMatches(FromBits(field << 52 | (random() >> 12))));
    }
}

TEST(DisplacementFactorTest, EveryKindOfDoubleMatchesTheX87)
{
    // Random bits: negatives, NaNs of either kind, infinities, subnormals;
    // and a few of each kind for sure.
    std::mt19937_64 random(1219);
    for (int i = 0; i < 500000; ++i)
        ASSERT_TRUE(FactorMatches(FromBits(random())));
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(), FromBits(0x7FF0000000000001),
                               FromBits(0xFFF4000000000123), FromBits(0x7FF8000000000ABC), DBL_MIN, DBL_MAX,
                               std::nextafter(DBL_MIN, 0.0), std::nextafter(DBL_MAX, 0.0),
                               std::numeric_limits<double>::denorm_min(), -DBL_MIN, -1.0, -1e-12, 1e-300, 1e300,
                               1e-12, 1.0, 4.0, 2.0};
    for (const double s : specials)
        EXPECT_TRUE(FactorMatches(s));
}

TEST(DisplacementFactorTest, PowersOfTwoAndNeighboursMatchTheX87)
{
    // A value and its next neighbours either way.
    const auto around = [](double centre, int count) {
        double up = centre, down = centre;
        for (int j = 0; j < count; ++j) {
            ASSERT_TRUE(FactorMatches(up));
            ASSERT_TRUE(FactorMatches(down));
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, 0.0);
        }
    };
    // Every power of two a double holds: roots at the bottom of a binade,
    // and at the top (4^k less a little).
    for (int k = -1074; k <= 1023; ++k)
        around(std::ldexp(1.0, k), 8);
    // The displacement's length squared times a power of 4, whose
    // quotients lie next to a power of two, on either side.
    for (int k = -40; k <= 40; ++k)
        around(DisplacementLength * DisplacementLength * std::ldexp(1.0, 2 * k), 64);
}

TEST(DisplacementFactorTest, RootsNextToHalfwayMatchTheX87)
{
    std::mt19937_64 random(4);
    for (const double squared : RootsNextToHalfway(random, 1500))
        ASSERT_TRUE(FactorMatches(squared));
}

TEST(DisplacementFactorTest, QuotientsMatchTheX87)
{
    std::mt19937_64 random(6);
    const auto check = [](double n, SoftExtended d) {
        ASSERT_TRUE(SameBits(X87Quotient(n, d), QuotientOfDouble(n, d))) << Describe(n) << " / " << Describe(d);
    };
    // Next to halfway, at exponents from the middle to the extended
    // type's limits (where the quotient is subnormal or overflows).
    for (const QuotientCase& c : QuotientsNextToHalfway(random, 10000)) {
        const int nField = 1 + static_cast<int>(random() % 2046);
        const int dField = random() % 4 == 0 ? 1 + static_cast<int>(random() % 0x7FFE) : 16383 + static_cast<int>(random() % 2000) - 1000;
        const double n = FromBits(static_cast<std::uint64_t>(nField) << 52 | (c.x & ((std::uint64_t{1} << 52) - 1)));
        check(n, SoftExtended::FromBits(static_cast<std::uint16_t>(dField), c.y));
    }
    // Divisors next to the numerator's significand and twice it, whose
    // quotients lie next to 1 and 1/2: where the double's quotient may
    // round into the next binade.
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t x = (random() >> 11) | (std::uint64_t{1} << 52);
        const auto offset = static_cast<std::int64_t>(random() % 8193) - 4096;
        const std::uint64_t twice = x << 12, once = x << 11;
        for (const std::uint64_t y : {once + static_cast<std::uint64_t>(offset), twice + static_cast<std::uint64_t>(offset)}) {
            if (y < (std::uint64_t{1} << 63))
                continue;
            check(FromBits(std::uint64_t{1023} << 52 | (x & ((std::uint64_t{1} << 52) - 1))), SoftExtended::FromBits(16383, y));
        }
    }
    // Random operands of every kind.
    for (int i = 0; i < 1000000; ++i) {
        // The encodings the type holds: the integer bit set but in zeros
        // and subnormals.
        const auto signExponent = static_cast<std::uint16_t>(i % 2 ? random() : 16383 + random() % 200 - 100);
        const std::uint64_t integer = (signExponent & 0x7FFF) != 0 ? std::uint64_t{1} << 63 : 0;
        const std::uint64_t significand = i % 5 == 0 ? integer : (random() & ~(std::uint64_t{1} << 63)) | integer;
        check(FromBits(random()), SoftExtended::FromBits(signExponent, significand));
    }
}

}  // namespace

#endif
