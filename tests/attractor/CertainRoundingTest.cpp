// The software type's shortcuts for chains of extended steps that end in a
// rounding to double or float, against the x87 running the chain itself:
// wherever a shortcut says it is certain, it must give the x87's bits. The
// operands are the generator's kind, values built to lie next to a halfway
// point of the narrow format (where the shortcut must decline or still be
// right), and values of every other kind.
#include "CertainRounding.h"
#include "X87Bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#if LDBL_MANT_DIG == 64

namespace {

using E = SoftExtended;

std::uint64_t Bits(double v) { return BitCast<std::uint64_t>(v); }

// A random extended value near 1 in magnitude, times scale, with all 64
// significand bits in use.
long double Random(std::mt19937_64& random, long double scale = 1)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::uint64_t low = random() & 0x7FF;
    long double v = value(random);
    v += v * 0x1p-53L * static_cast<long double>(low);
    return v * scale;
}

// The neighbour of v below it, v itself or the one above, by a draw.
long double Nudged(std::mt19937_64& random, long double v)
{
    const int way = static_cast<int>(random() % 3) - 1;
    return way == 0 ? v : std::nextafter(v, way * static_cast<long double>(INFINITY));
}

// Half an ulp of a double away from d: the halfway point to its upper neighbour.
long double HalfwayAbove(double d) { return static_cast<long double>(d) + (std::nextafter(d, INFINITY) - d) / 2.0L; }

// Tallies how often a shortcut took its short path, and checks its results.
struct Tally {
    int certain = 0, cases = 0;
};

void CheckProductSum(long double x, long double p, long double c, Tally& tally)
{
    const long double product = x * p;
    const auto expected = static_cast<double>(product + c);
    double actual = 0;
    ++tally.cases;
    if (CertainProductSum(Soft(x), Soft(p), Soft(c), actual)) {
        ++tally.certain;
        ASSERT_EQ(Bits(expected), Bits(actual)) << std::hexfloat << "x " << x << " p " << p << " c " << c;
    }
    // As the generator takes it: the parameters split once, or not at all.
    const E parameters[4] = {Soft(p), Soft(c), Soft(p), Soft(c)};
    ASSERT_EQ(Bits(expected), Bits(NarrowedProductSum(Soft(x), parameters, SplitParameters(parameters), 2)));
    ASSERT_EQ(Bits(expected), Bits(NarrowedProductSum(Soft(x), parameters, ParameterPairs<E>{}, 0)));
}

void CheckSquaredLength(long double e0, long double e1, long double e2, Tally& tally)
{
    const long double first = e0 * e0, second = e1 * e1, third = e2 * e2;
    const long double partial = first + second;
    const auto expected = static_cast<double>(partial + third);
    double actual = 0;
    ++tally.cases;
    if (CertainSquaredLength(Soft(e0), Soft(e1), Soft(e2), actual)) {
        ++tally.certain;
        ASSERT_EQ(Bits(expected), Bits(actual)) << std::hexfloat << e0 << ' ' << e1 << ' ' << e2;
    }
    ASSERT_EQ(Bits(expected), Bits(NarrowedSquaredLength(Soft(e0), Soft(e1), Soft(e2))));
}

void CheckScaledSample(long double v, float low, float high, float scale, Tally& tally)
{
    const long double difference = v - static_cast<long double>(low);
    const long double scaled = difference * static_cast<long double>(scale);
    const auto expected = static_cast<float>(scaled - 0.5L);
    float actual = 0;
    ++tally.cases;
    if (CertainScaledSample(Soft(v), low, high, scale, actual)) {
        ++tally.certain;
        ASSERT_TRUE(v >= low && v <= high) << std::hexfloat << v << " outside " << low << ' ' << high;
        ASSERT_EQ(BitCast<std::uint32_t>(expected), BitCast<std::uint32_t>(actual))
            << std::hexfloat << "v " << v << " low " << low << " scale " << scale;
    }
}

// The short path serves the generator's operands, and next to halfway
// mostly declines.
void ExpectShortPathUse(const Tally& common, const Tally& near)
{
    EXPECT_GT(common.certain, common.cases * 0.99) << "the short path is rarely taken";
    EXPECT_LT(near.certain, near.cases * 0.5) << "next to halfway the short path cannot be certain";
}

// The parameters' form: pi (2b - 257) / 512 for a byte b.
long double Parameter(int b) { return 3.141592653589793L * (2 * b - 257) / 512; }

}  // namespace

TEST(CertainRoundingTest, ProductSumsMatchTheX87)
{
    std::mt19937_64 random(1);
    Tally common, near, other;
    // The generator's arguments: coordinates within a few units, the
    // parameters' own values.
    for (int k = 0; k < 400000; ++k) {
        const long double scale = k % 4 == 0 ? 1e-3L : 4;
        CheckProductSum(Random(random), Parameter(random() & 255), Parameter(random() & 255), common);
        CheckProductSum(Random(random, scale), Parameter(random() & 255), Parameter(random() & 255), common);
    }
    // Sums next to a double's halfway point, on either side by a few units
    // of the extended format, and exactly on it.
    for (int k = 0; k < 200000; ++k) {
        const long double x = Random(random, 2), p = Parameter(random() & 255);
        const double target = static_cast<double>(Random(random, 3));
        const long double c = (HalfwayAbove(target) - x * p) * (1 + (static_cast<int>(random() % 9) - 4) * 0x1p-64L);
        CheckProductSum(x, p, c, near);
        CheckProductSum(x, p, HalfwayAbove(target) - x * p, near);
    }
    // Zeros, cancellation to nothing, extremes, subnormals, infinities and NaNs.
    const long double specials[] = {0.0L, -0.0L, 1.0L, -1.0L, 0x1p-390L, 0x1p390L, 0x1p-420L, 0x1p420L,
                                    LDBL_TRUE_MIN, LDBL_MAX, INFINITY, -INFINITY, NAN, 1e-6L, 3.5L};
    for (long double x : specials)
        for (long double p : specials)
            for (long double c : specials) {
                CheckProductSum(x, p, c, other);
                CheckProductSum(x, p, -x * p, other);
            }
    ExpectShortPathUse(common, near);
}

TEST(CertainRoundingTest, SquaredLengthsMatchTheX87)
{
    std::mt19937_64 random(2);
    Tally common, near, other;
    // The displacement between the orbits: about 1e-6 long, grown or shrunk.
    for (int k = 0; k < 400000; ++k) {
        const long double length = 1e-6L * std::ldexp(1.0L, static_cast<int>(random() % 41) - 20);
        CheckSquaredLength(Random(random, length), Random(random, length), Random(random, length), common);
    }
    // Lengths next to a double's halfway point: the last component chosen
    // to bring the sum there, nudged by a unit or two of its square.
    for (int k = 0; k < 200000; ++k) {
        const long double e0 = Random(random, 1e-6L), e1 = Random(random, 1e-6L);
        const long double target = HalfwayAbove(static_cast<double>(e0 * e0 + e1 * e1 + 1e-12L));
        long double e2 = std::sqrt(target - (e0 * e0 + e1 * e1));
        e2 = Nudged(random, e2);
        CheckSquaredLength(e0, e1, e2, near);
    }
    const long double specials[] = {0.0L, -0.0L, 1e-6L, -1e-6L, 0x1p-250L, 0x1p250L, 0x1p-420L, LDBL_TRUE_MIN,
                                    INFINITY, NAN, 0x1p-1000L};
    for (long double a : specials)
        for (long double b : specials)
            for (long double c : specials)
                CheckSquaredLength(a, b, c, other);
    ExpectShortPathUse(common, near);
}

TEST(CertainRoundingTest, ScaledSamplesMatchTheX87)
{
    std::mt19937_64 random(3);
    Tally common, near, other;
    for (int k = 0; k < 400000; ++k) {
        const auto low = static_cast<float>(Random(random, 3)), high = low + static_cast<float>(std::abs(Random(random, 5)));
        const auto scale = static_cast<float>(1.0L / (static_cast<long double>(high) - low));
        std::uniform_real_distribution<double> within(low, high);
        CheckScaledSample(static_cast<long double>(within(random)) * (1 + Random(random, 0x1p-55L)), low, high, scale,
                          common);
    }
    // Samples whose scaled value lies next to a float's halfway point, and
    // ones on the bounds and just beyond them.
    for (int k = 0; k < 200000; ++k) {
        const float low = -2.25f, high = 1.5f + static_cast<float>(k % 7) * 0.125f;
        const auto scale = static_cast<float>(1.0L / (static_cast<long double>(high) - low));
        const float w = static_cast<float>(Random(random, 0.5L));
        const long double halfway = static_cast<long double>(w) + (std::nextafter(w, INFINITY) - w) / 2.0L;
        long double v = (halfway + 0.5L) / scale + low;
        v = Nudged(random, v);
        CheckScaledSample(v, low, high, scale, near);
        CheckScaledSample(Nudged(random, k % 2 ? low : high), low, high, scale, other);
    }
    const long double samples[] = {0.0L, -0.0L, 1.0L, -1.0L, 1e6L, -1e6L, 0x1p-500L, INFINITY, NAN, LDBL_TRUE_MIN};
    const float scales[] = {1.0f, 0.25f, INFINITY, 0.0f, NAN, 1e-30f, 1e30f};
    for (long double v : samples)
        for (float scale : scales) {
            CheckScaledSample(v, -1.0f, 1.0f, scale, other);
            CheckScaledSample(v, 1e6f, -1e6f, scale, other);  // the bounds after a reset
            CheckScaledSample(v, 0.0f, 0.0f, scale, other);
        }
    ExpectShortPathUse(common, near);
}

#else

TEST(CertainRoundingTest, ProductSumsMatchTheX87) { GTEST_SKIP() << "this build's long double is not the x87's"; }

#endif
