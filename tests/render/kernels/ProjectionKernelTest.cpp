// The projection kernels of every set certify only results equal to the
// extended arithmetic's, near their rounding boundaries too; and the fast
// truncation that completes the others equals the exact one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "Differential.h"
#include "Kernels.h"
#include "Projection.h"

namespace {

// E is the extended type where it is the x87's long double (the software
// type's conversions have tests of their own).
template <class E>
void CheckFastTruncation()
{
    std::vector<long double> values = {0.0L, -0.0L, 0.5L, -0.5L, 1.0L, -1.0L, 2147483647.0L, 2147483647.5L,
                                       2147483648.0L, -2147483648.0L, -2147483648.5L, -2147483649.0L,
                                       1e30L, -1e30L, std::numeric_limits<long double>::infinity(),
                                       -std::numeric_limits<long double>::infinity(),
                                       std::numeric_limits<long double>::quiet_NaN(),
                                       std::numeric_limits<long double>::denorm_min()};
    // Just either side of integers, closer than a double can tell apart.
    for (const long double whole : {0.0L, 1.0L, 120.0L, 239.0L, 160.0L, 256.0L, -1.0L, 2147483647.0L,
                                    2147483648.0L, -2147483648.0L, -2147483649.0L}) {
        long double below = whole, above = whole;
        for (int step = 0; step < 20; ++step) {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
            values.push_back(below);
            values.push_back(above);
        }
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    for (int k = 0; k < 100000; ++k)
        values.push_back(static_cast<long double>(wide(random)) + static_cast<long double>(wide(random)) * 1e-12L);
    for (const long double v : values)
        ASSERT_EQ(TruncateToInt32Fast(E(v)), TruncateToInt32(E(v))) << static_cast<double>(v);
}

TEST_F(DifferentialTest, FastTruncationMatchesTheExactOne)
{
    if constexpr (std::is_same_v<Extended, long double>)
        CheckFastTruncation<Extended>();
    else
        GTEST_SKIP() << "the extended type is the software one";
}

// Samples whose quotient 160 / (q + 1), at unit angles, lies within 2^14
// units in the last place of a float midpoint: the rounding of S is then
// not certain from the double alone, or only just.
std::vector<float> NearMidpointDepths(std::mt19937& random)
{
    std::uniform_real_distribution<float> depth(-0.5f, 0.5f);
    std::vector<float> found;
    while (found.size() < 200) {
        const float q = depth(random);
        const double quotient = 160.0 / (static_cast<double>(q) + 1);
        const auto low = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(quotient) & ((1u << 29) - 1));
        if (std::abs(low - (1 << 28)) < (1 << 14))
            found.push_back(q);
    }
    return found;
}

TEST_F(DifferentialTest, ProjectionKernelsCertifyOnlyExactResults)
{
    std::mt19937 random(4242);
    const std::vector<float> nearMidpoints = NearMidpointDepths(random);
    std::uniform_real_distribution<float> usual(-0.5f, 0.5f);
    std::uniform_int_distribution<int> dyadic(-32, 32);
    const FrameAngles unit = ComputeFrameAngles(0);
    int uncertified[3] = {0, 0, 0};
    int outside = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < RingSize; ++i) {
            // At unit angles the oldest sample of a triple is the depth.
            const bool depthSlot = i % 3 == 0;
            sampleRing.samples[i] = kind == 0   ? usual(random)
                                    : kind == 1 ? (depthSlot ? nearMidpoints[random() % nearMidpoints.size()] : usual(random))
                                                : static_cast<float>(dyadic(random)) / 64;
        }
        const FrameAngles angles = kind == 0 ? ComputeFrameAngles(1234.5f) : unit;
        for (const KernelSet* kernels : KernelSets()) {
            const auto kernel = kernels->projectBatch;
            CertifiedBatch batch{};
            for (int start = FirstPoint; start < RingSize; start += ProjectionBatch) {
                const int count = std::min(ProjectionBatch, RingSize - start);
                kernel(sampleRing.samples, start, count, angles, batch);
                std::vector<bool> pending(ProjectionBatch, false);
                for (int p = 0; p < batch.pendingCount; ++p)
                    pending[batch.pending[p]] = true;
                uncertified[kind] += batch.pendingCount;
                for (int k = 0; k < count; ++k) {
                    if (pending[k])
                        continue;
                    const RotatedPoint rotated = RotatePoint(start + k, angles);
                    const std::int32_t row = RowOf<TruncateToInt32>(rotated);
                    const std::int32_t col = ColumnOf<TruncateToInt32>(rotated);
                    const bool inside = RowInside(row) && ColumnInside(col);
                    ASSERT_EQ(static_cast<bool>(batch.inside[k]), inside) << "kind " << kind << " point " << start + k;
                    if (inside) {
                        ASSERT_EQ(batch.base[k], row * FrameWidth + col) << "kind " << kind << " point " << start + k;
                        ASSERT_EQ(static_cast<std::uint32_t>(batch.shade[k]), ShadeOf<TruncateToInt32>(rotated))
                            << "kind " << kind << " point " << start + k;
                    } else {
                        // The tap kernels read a point outside at pixel 0.
                        ASSERT_EQ(batch.base[k], 0) << "kind " << kind << " point " << start + k;
                        ++outside;
                    }
                }
            }
        }
    }
    // The boundary cases really reached the extended path: quotients near a
    // float midpoint, and sums that are exact integers.
    EXPECT_GT(uncertified[1], 0);
    EXPECT_GT(uncertified[2], 1000);
    EXPECT_GT(outside, 1000);
}

}  // namespace
