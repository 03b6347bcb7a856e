// The projection kernels of every set certify only results equal to the
// extended arithmetic's, near their rounding boundaries too; and the fast
// truncation that completes the others equals the exact one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Differential.h"
#include "ExtendedValues.h"
#include "Kernels.h"
#include "Projection.h"

namespace {

TEST_F(DifferentialTest, FastTruncationMatchesTheExactOne)
{
    std::vector<Extended> values;
    for (const double v : {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2147483647.0, 2147483647.5, 2147483648.0, -2147483648.0,
                           -2147483648.5, -2147483649.0, 1e30, -1e30})
        values.push_back(v);
    values.insert(values.end(), {ExtendedInfinity(), -ExtendedInfinity(), ExtendedNan(), ExtendedDenormMin()});
    // Just either side of integers, closer than a double can tell apart.
    for (const double whole : {0.0, 1.0, 120.0, 239.0, 160.0, 256.0, -1.0, 2147483647.0, 2147483648.0, -2147483648.0,
                               -2147483649.0}) {
        Extended below = whole, above = whole;
        for (int step = 0; step < 20; ++step) {
            below = NextExtended(below, false);
            above = NextExtended(above, true);
            values.push_back(below);
            values.push_back(above);
        }
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    for (int k = 0; k < 100000; ++k)
        values.push_back(Extended(wide(random)) + Extended(wide(random)) * Extended(1e-12));
    for (const Extended v : values)
        ASSERT_EQ(TruncateToInt32Fast(v), TruncateToInt32(v)) << static_cast<double>(v);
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
