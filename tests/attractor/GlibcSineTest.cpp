// The copy of glibc's sine and cosine without FMA against the library, run
// where the library takes that form too (ctest sets GLIBC_TUNABLES so), over
// the arguments the core passes: the generator's, the colour indices' and
// the frame angles', and the edges of the library's ranges.
#include "GlibcSine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

bool LibraryWithoutFma()
{
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return !__builtin_cpu_supports("fma") || (tunables != nullptr && std::strstr(tunables, "-FMA") != nullptr);
#else
    return false;
#endif
}

::testing::AssertionResult SameAsLibrary(double x)
{
    const double sine = std::sin(x), cosine = std::cos(x);
    const double copiedSine = GlibcSine(x), copiedCosine = GlibcCosine(x);
    if (std::bit_cast<std::uint64_t>(sine) != std::bit_cast<std::uint64_t>(copiedSine))
        return ::testing::AssertionFailure() << std::hexfloat << "sin " << x << ": " << sine << " against " << copiedSine;
    if (std::bit_cast<std::uint64_t>(cosine) != std::bit_cast<std::uint64_t>(copiedCosine))
        return ::testing::AssertionFailure() << std::hexfloat << "cos " << x << ": " << cosine << " against "
                                             << copiedCosine;
    return ::testing::AssertionSuccess();
}

TEST(GlibcSineTest, EqualsTheLibraryWithoutFma)
{
    if (!LibraryWithoutFma())
        GTEST_SKIP() << "the library here takes a form with FMA";
    std::mt19937_64 random(20261219);
    // The generator's arguments (parameters within pi/2 plus a coordinate
    // within 2 times one), the colour indices' (within pi/2) and the angles'
    // over days of running.
    struct Range {
        double low, high;
    };
    const Range ranges[] = {{-8, 8}, {-1.6, 1.6}, {-0.13, 0.13}, {0, 2e5}, {-1e8, 1e8}};
    for (const Range& r : ranges) {
        std::uniform_real_distribution<double> uniform(r.low, r.high);
        for (int i = 0; i < 1000000; ++i)
            ASSERT_TRUE(SameAsLibrary(uniform(random)));
    }
    // Every double next to the library's range limits, and the specials.
    const double edges[] = {0x1p-26, 0x1p-27, 0.126, 0x1.b6p-1, 0x1.368fdp+1, 105414350.0, 0x1.921fb54442d18p+0,
                            0x1.921fb54442d18p+1, 0.0, -0.0, 1e-310, 5e-324};
    for (double edge : edges)
        for (double x = edge, k = 0; k < 64; ++k, x = std::nextafter(x, 1e300)) {
            ASSERT_TRUE(SameAsLibrary(x));
            ASSERT_TRUE(SameAsLibrary(-x));
        }
}

}  // namespace
