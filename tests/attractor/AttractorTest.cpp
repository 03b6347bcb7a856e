// Generator: seeds and parameters, the credit test, the order of reset,
// step and record within an iteration, and the colour indices.
#include <algorithm>
#include <cmath>

#include "CoreFixture.h"
#include "ExtendedValues.h"

namespace {

using AttractorTest = CoreTest;

Extended ParameterOfByte(int b)
{
    // Exact in extended: pi * (2b - 257) / 512 with pi the double.
    return Extended(3.141592653589793) * (2 * b - 257) / 512;
}

TEST_F(AttractorTest, FirstIterationResetsFromTheCounter)
{
    // This seed's parameters survive the whole first call.
    counterSequence = {true, 0xABCD0000DEADBEEFull, 0};
    AdvanceAttractor();
    EXPECT_EQ(attractor.tries, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(attractor.seed), 0xDEADBEEFu);
    EXPECT_EQ(attractor.age, -4);
    EXPECT_EQ(sampleRing.writeIndex, 0) << "nothing is recorded while age is negative";
}

// What front ends see through the door: a reproducible counter, the
// attractor on show counted from its reset (shown, just reset, recorded),
// its life's end after the frame that takes the age past the last, and an
// attractor ended at once, which the next frame replaces.
TEST_F(AttractorTest, FrontEndsSeedCountAndEndTheAttractor)
{
    sinecloud::UseCounterSequence(0xABCD0000DEADBEEFull, 0x100);
    AdvanceAttractor();
    CountFrameIntoAge();
    sinecloud::ShownAttractor shown = sinecloud::AttractorOnShow();
    EXPECT_EQ(shown.seed, 0xDEADBEEFu);
    EXPECT_EQ(shown.tries, 1);
    EXPECT_EQ(shown.framesShown, 1) << "the frame of the reset counts";
    EXPECT_TRUE(shown.justReset);
    for (int frame = 2; frame <= 260; ++frame) {
        CountFrameIntoAge();
        shown = sinecloud::AttractorOnShow();
        const int recorded = std::max(frame - 4, 0);
        EXPECT_EQ(shown.framesShown, frame);
        EXPECT_FALSE(shown.justReset) << frame;
        EXPECT_EQ(shown.framesRecorded, recorded) << frame;
        EXPECT_EQ(shown.recording, recorded > 0) << frame;
        EXPECT_EQ(attractor.resetPending, frame == 260 ? 1 : 0) << "a life of 256 recorded frames, " << frame;
    }
    EXPECT_EQ(shown.tries, 0) << "the end of a life starts the count of tries again";
    attractor = AttractorAtLoad;
    counterSequence = {true, 0xABCD0000DEADBEEFull, 0x100};
    AdvanceAttractor();
    CountFrameIntoAge();
    attractor.tries = 5;
    sinecloud::EndAttractor();
    EXPECT_EQ(attractor.resetPending, 1);
    EXPECT_EQ(attractor.tries, 0);
    AdvanceAttractor();
    CountFrameIntoAge();
    shown = sinecloud::AttractorOnShow();
    EXPECT_NE(shown.seed, 0xDEADBEEFu);
    EXPECT_GE(shown.tries, 1);
    EXPECT_EQ(shown.framesShown, 1);
    EXPECT_TRUE(shown.justReset);
}

TEST_F(AttractorTest, SeedsAndParameters)
{
    struct Case {
        std::uint32_t seed, counter, next;
        int bytes[4];
    };
    const Case cases[] = {
        {0x80000000u, 0, 0xFFFC0000u, {0, 0, 252, 255}},  // arithmetic right shift
        {0, 0, 0, {0, 0, 0, 0}},
        {0x00000001u, 5, 0x00002005u, {5, 32, 0, 0}},
        {0xFFFFFFFFu, 0, 0xFFFFDFFFu, {255, 223, 255, 255}},  // -1 << 13 plus -1 >> 13
    };
    for (const Case& c : cases) {
        attractor.seed = static_cast<std::int32_t>(c.seed);
        counterSequence = {true, c.counter, 0};
        ResetAttractor();
        EXPECT_EQ(static_cast<std::uint32_t>(attractor.seed), c.next) << std::hex << c.seed;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(attractor.p[k], ParameterOfByte(c.bytes[k])) << "p" << k;
    }
    // The ends of the range against their decimal values, not the
    // formula above: bytes 0 and 255 from seed 0xFF000000.
    attractor.seed = 0;
    counterSequence = {true, 0xFF000000u, 0};
    ResetAttractor();
    EXPECT_NEAR(static_cast<double>(attractor.p[0]), -1.576932, 1e-6);
    EXPECT_NEAR(static_cast<double>(attractor.p[3]), 1.552388, 1e-6);
}

TEST_F(AttractorTest, ResetStartsAFreshOrbitAndLeavesTheRingAlone)
{
    sampleRing.writeIndex = 1234;
    sampleRing.samples[7] = 0.25f;
    attractor.sampleScale = 3.5f;
    attractor.tries = 6;
    attractor.x1 = 2;
    ResetAttractor();
    EXPECT_EQ(attractor.tries, 7);
    EXPECT_EQ(attractor.resetPending, 0);
    EXPECT_EQ(attractor.sampleMin, 1000000.0f);
    EXPECT_EQ(attractor.sampleMax, -1000000.0f);
    EXPECT_EQ(attractor.sampleScale, 3.5f);
    EXPECT_EQ(attractor.credit, Extended(4e-21));
    EXPECT_EQ(attractor.d0, Extended(1e-6));
    EXPECT_EQ(attractor.x1, 0);
    EXPECT_EQ(sampleRing.writeIndex, 1234);
    EXPECT_EQ(sampleRing.samples[7], 0.25f);
}

TEST_F(AttractorTest, CreditWithUnitFactorRejectsAtStep13637)
{
    attractor.resetPending = 0;
    attractor.credit = Extended(4e-21);
    int step = 0;
    while (attractor.resetPending == 0 && step < 20000) {
        UpdateCredit(1);
        ++step;
    }
    EXPECT_EQ(step, 13637);
}

TEST_F(AttractorTest, CreditIsHeldAtItsFloor)
{
    attractor.resetPending = 0;
    attractor.credit = Extended(4e-21);
    UpdateCredit(0.5L);
    EXPECT_EQ(attractor.credit, Extended(4e-21));
    EXPECT_EQ(attractor.resetPending, 0);
    // NaN is neither raised to the floor nor rejected.
    attractor.credit = ExtendedNan();
    UpdateCredit(1);
    EXPECT_TRUE(IsNan(attractor.credit));
    EXPECT_EQ(attractor.resetPending, 0);
}

TEST_F(AttractorTest, ZeroDisplacementRejects)
{
    ResetAttractor();
    attractor.d0 = 0;
    StepOrbit();
    EXPECT_EQ(attractor.resetPending, 1);
    EXPECT_TRUE(IsNan(attractor.d0));
}

TEST_F(AttractorTest, RejectedIterationStillRecordsAndTheResetNeverDoes)
{
    counterSequence = {true, 0x01020304, 0};
    ResetAttractor();
    attractor.age = 10;
    attractor.credit = HUGE_VALL;  // the first step rejects
    sampleRing.writeIndex = RingSize - 1;
    const int triesBefore = attractor.tries;
    AdvanceAttractor();
    EXPECT_EQ(sampleRing.writeIndex, 0) << "one sample, wrapping from 32767 to 0";
    EXPECT_GE(attractor.tries, triesBefore + 1);
    EXPECT_EQ(attractor.age, -4);
}

TEST_F(AttractorTest, FirstSampleAfterResetIsNotFinite)
{
    attractor.resetPending = 1;
    ResetAttractor();
    attractor.age = 0;
    attractor.x2 = 0.3;  // not a float value: w is +infinity
    RecordSample();
    EXPECT_TRUE(std::isinf(sampleRing.samples[0]));
    EXPECT_EQ(sampleRing.colourIndices[0], 0);
    EXPECT_EQ(attractor.sampleMin, attractor.sampleMax);
    attractor.x2 = 0.25L;  // exactly a float: w is NaN
    attractor.sampleMin = attractor.sampleMax = 0.25f;
    RecordSample();
    EXPECT_TRUE(std::isnan(sampleRing.samples[1]));
    EXPECT_EQ(sampleRing.colourIndices[1], 0);
}

TEST_F(AttractorTest, ColourIndicesAtTheEndsAndCentre)
{
    struct Case {
        Extended value;
        float sample;
        int colour;
    };
    // Bounds -1 and 1: values at the bounds move neither bound nor the scale.
    const Case cases[] = {{-1, -0.5f, 0}, {0, 0.0f, 128}, {1, 0.5f, 256}, {0.5L, 0.25f, 218}};
    for (const Case& c : cases) {
        attractor.sampleMin = -1;
        attractor.sampleMax = 1;
        attractor.sampleScale = 0.5f;
        attractor.x2 = c.value;
        const int slot = sampleRing.writeIndex;
        RecordSample();
        EXPECT_EQ(sampleRing.samples[slot], c.sample);
        EXPECT_EQ(sampleRing.colourIndices[slot], c.colour);
        EXPECT_EQ(attractor.sampleMin, -1.0f);
        EXPECT_EQ(attractor.sampleMax, 1.0f);
        EXPECT_EQ(attractor.sampleScale, 0.5f);
    }
}

TEST_F(AttractorTest, NewBoundRecomputesTheScale)
{
    attractor.sampleMin = -1;
    attractor.sampleMax = 1;
    attractor.sampleScale = 0.5f;
    attractor.x2 = 3;
    RecordSample();
    EXPECT_EQ(attractor.sampleMax, 3.0f);
    EXPECT_EQ(attractor.sampleScale, 0.25f);
    EXPECT_EQ(sampleRing.samples[0], 0.5f);
}

}  // namespace
