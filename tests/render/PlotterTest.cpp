// The fast plotter and whole frames against the straightforward forms,
// word for word, with every kernel set: random, extreme and non-finite
// rings, and frames from a noisy picture.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Differential.h"
#include "GoldenRuns.h"
#include "Kernels.h"
#include "Plotter.h"
#include "Reference.h"
#include "RenderFrame.h"

namespace {

// Ring contents that take the plotter's certified and its fallback paths,
// and its groups cut short by points that share pixels.
float RingSample(std::mt19937& random, int kind)
{
    std::uniform_real_distribution<float> usual(-0.5f, 0.5f);
    std::uniform_int_distribution<int> dyadic(-32, 32);
    const float extremes[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0000001f, -0.9999999f, 1e30f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
    switch (kind) {
    case 0:
        return usual(random);
    case 1:
        // Small dyadic values give sums that are exact integers.
        return static_cast<float>(dyadic(random)) / 64;
    case 2:
        // A crowded cloud: runs of points around a few spots a pixel or
        // two wide, so that neighbouring points share pixels.
        return static_cast<float>(random() % 2) * 0.01f + usual(random) * 0.004f;
    default:
        return random() % 4 == 0 ? extremes[random() % std::size(extremes)] : usual(random) * 1.9f;
    }
}

TEST_F(DifferentialTest, PlotterMatchesOnRandomExtremeAndNonFiniteRings)
{
    std::mt19937 random(31337);
    std::uniform_int_distribution<std::int32_t> colour(0, 256);
    for (int round = 0; round < 16; ++round) {
        for (int i = 0; i < RingSize; ++i) {
            sampleRing.samples[i] = RingSample(random, round % 4);
            sampleRing.colourIndices[i] = colour(random);
        }
        FillRandom(random, round % 3);
        const float time = round < 3 ? 0.0f : static_cast<float>(random() % 100000) * 1.25f;
        const FrameAngles angles = ComputeFrameAngles(time);
        const auto before = Snapshot();
        PlotPointsReference(angles);
        const auto expected = Snapshot();
        for (const KernelSet* kernels : KernelSets()) {
            ChooseKernels(kernels->choice);
            Restore(before);
            PlotPoints(angles);
            ASSERT_EQ(FirstDifference(expected), -1) << kernels->name << ", round " << round;
        }
    }
}

TEST_F(DifferentialTest, WholeFramesMatchFromANoisyPicture)
{
    std::mt19937 random(11);
    FillRandom(random, 0);
    const auto picture = Snapshot();
    const auto start = [&] {
        attractor = AttractorAtLoad;
        sampleRing = {};
        counterSequence = {true, RunCCounterStart, RunCCounterStep};
        Restore(picture);
        timeValue = RunCTimeStart;
    };
    constexpr int Frames = 40;
    std::vector<std::vector<std::uint32_t>> expected;
    start();
    for (int frame = 0; frame < Frames; ++frame) {
        timeValue += RunCTimeStep;
        RenderFrameReference();
        expected.push_back(Snapshot());
    }
    for (const KernelSet* kernels : KernelSets()) {
        ChooseKernels(kernels->choice);
        start();
        for (int frame = 0; frame < Frames; ++frame) {
            timeValue += RunCTimeStep;
            RenderFrame();
            ASSERT_EQ(FirstDifference(expected[frame]), -1) << kernels->name << ", frame " << frame + 1;
        }
    }
}

}  // namespace
