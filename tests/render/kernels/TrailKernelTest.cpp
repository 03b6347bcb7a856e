// The trail kernels of every set against the straightforward passes, word
// for word: random pictures with carries and borrows, every shift's ends,
// and the entry for the frame's arguments.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Differential.h"
#include "Kernels.h"
#include "Reference.h"
#include "TrailEffects.h"

namespace {

TEST_F(DifferentialTest, TrailKernelsMatchOnRandomPicturesAndShifts)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> row(0, FrameHeight - 1), column(0, FrameWidth - 1);
    for (int round = 0; round < 40; ++round) {
        FillRandom(random, round % 3);
        // Every shift makes one row read itself; the first rounds pin the
        // shifts' ends, the rest are random.
        const FeedbackShift shift = round < 4 ? FeedbackShift{round % 2 * 239, round / 2 * 319}
                                              : FeedbackShift{row(random), column(random)};
        const auto before = Snapshot();
        FadePixels(frameBuffer);
        BlurHorizontally(frameBuffer);
        BlurVertically(frameBuffer);
        AddFeedback(frameBuffer, shift);
        const auto expected = Snapshot();
        for (const KernelSet* kernels : KernelSets()) {
            Restore(before);
            OnPictureElsewhere([&](std::uint32_t* picture) {
                kernels->trailPasses(picture, shift);
                return 0;
            });
            ASSERT_EQ(FirstDifference(expected), -1) << kernels->name << ", round " << round;
        }
    }
}

TEST_F(DifferentialTest, TrailEntryMatchesForTheFramesArguments)
{
    std::mt19937 random(7);
    const float arguments[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, -1e-17f, 0.999999f, -0.3333f};
    for (const float a : arguments)
        for (const float b : {-1.0f, 0.0f, -1e-17f, 0.7f}) {
            FillRandom(random, 0);
            const auto before = Snapshot();
            ApplyTrailEffectsReference(a, b);
            const auto expected = Snapshot();
            for (const KernelSet* kernels : KernelSets()) {
                ChooseKernels(kernels->choice);
                Restore(before);
                ApplyTrailEffects(a, b);
                ASSERT_EQ(FirstDifference(expected), -1) << kernels->name << ": " << a << ", " << b;
            }
        }
}

}  // namespace
