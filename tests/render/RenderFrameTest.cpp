// Frame composer and point plotter: the start-up frame, the angles, the
// blending rules of a tap, the age count, and rings of hostile samples.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "PlotTap.h"
#include "Plotter.h"
#include "RenderFrame.h"

namespace {

using RenderFrameTest = CoreTest;

TEST_F(RenderFrameTest, AllZeroRingDrawsABlueSpotAtTheCentre)
{
    counterSequence = {true, 0x12345678, 0};
    timeValue = 3;
    RenderFrame();
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const bool spot = (x == 160 || x == 161) && (y == 120 || y == 121);
            EXPECT_EQ(Pixel(x, y), spot ? 0xA00000A0u : 0u) << "at (" << x << ", " << y << ")";
        }
    EXPECT_EQ(attractor.age, -3);
}

TEST_F(RenderFrameTest, TimeZeroGivesUnitAngles)
{
    const FrameAngles angles = ComputeFrameAngles(0);
    EXPECT_EQ(angles.s1, 0.0f);
    EXPECT_EQ(angles.s2, 0.0f);
    EXPECT_EQ(angles.c1, 1.0f);
    EXPECT_EQ(angles.c2, 1.0f);
    // With unit angles the newest sample gives the column, the middle one the
    // row and the oldest the depth: a point at depth 0 has shade 160.
    sampleRing.samples[98] = 0.0f;     // q3, depth
    sampleRing.samples[99] = -0.25f;   // q1, row
    sampleRing.samples[100] = 0.125f;  // q2, column
    sampleRing.colourIndices[97] = 256;  // red of point 100
    sampleRing.colourIndices[96] = 0;    // green
    PlotPoints(angles);
    // Point 100 = 0b1100100: taps at (+0,+0), (+1,+0), (+0,+1).
    const int row = 120 - 40, col = 160 + 20;
    for (const auto& [x, y] : {std::pair{col, row}, std::pair{col + 1, row}, std::pair{col, row + 1}})
        EXPECT_EQ(Pixel(x, y), 0x28050003u) << "at (" << x << ", " << y << ")";
    EXPECT_EQ(Pixel(col + 1, row + 1), 0u);
}

TEST_F(RenderFrameTest, PlotTapBlendsTowardShadeAndColour)
{
    struct Case {
        const char* name;
        std::uint32_t before;
        std::uint32_t shade;
        std::int32_t red, green;
        std::uint32_t after;
    };
    const Case cases[] = {
        {"black to blue", 0x00000000, 160, 0, 0, 0x28000005},
        {"black to red and green", 0x00000000, 160, 256, 256, 0x28050500},
        {"refused at shade + 8", 0x6810101F, 96, 256, 0, 0x6810101F},
        {"shade + 7 lowers intensity by one", 0x6710101F, 96, 256, 0, 0x66131020},
        {"shade 0 keeps colours", 0x0705F0FF, 0, 256, 256, 0x0605F0FF},
        {"colour bytes never fall", 0x00F0F0F0, 200, 0, 0, 0x32F0F0F0},
        {"shade 256 wraps intensity 255", 0xFF000000, 256, 128, 128, 0x00040404},
        {"target 256 wraps a byte of 255", 0x00FFFFFF, 256, 256, 256, 0x400000FF},
    };
    for (const Case& c : cases) {
        frameBuffer[77] = c.before;
        PlotTap(frameBuffer, 77, c.shade, c.red, c.green);
        EXPECT_EQ(frameBuffer[77], c.after) << c.name << ": " << std::hex << frameBuffer[77];
    }
}

TEST_F(RenderFrameTest, AgeEndsALifetimeAfter255)
{
    attractor.resetPending = 0;
    attractor.tries = 9;
    attractor.age = 254;
    CountFrameIntoAge();
    EXPECT_EQ(attractor.resetPending, 0);
    EXPECT_EQ(attractor.tries, 9);
    CountFrameIntoAge();
    EXPECT_EQ(attractor.age, 256);
    EXPECT_EQ(attractor.resetPending, 1);
    EXPECT_EQ(attractor.tries, 0);
}

// Rings of random, huge and non-finite samples must plot only inside the
// picture; the fixture's guard words and the sanitizers check that.
TEST_F(RenderFrameTest, HostileRingsStayInsideThePicture)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, -0.9999f,
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_real_distribution<float> uniform(-3, 3);
    std::uniform_int_distribution<std::int32_t> anyColour(std::numeric_limits<std::int32_t>::min());
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < RingSize; ++i) {
            const int kind = pick(random);
            sampleRing.samples[i] = kind == 0 ? hostile[random() % std::size(hostile)] : uniform(random);
            sampleRing.colourIndices[i] = round % 2 == 0 ? static_cast<std::int32_t>(random() % 257) : anyColour(random);
        }
        FillPicture(static_cast<std::uint32_t>(random()));
        PlotPoints(ComputeFrameAngles(static_cast<float>(round * 1000.5)));
    }
}

TEST_F(RenderFrameTest, NonFiniteSamplesLandAtTheCornerWithShadeZero)
{
    for (int i = 0; i < RingSize; ++i)
        sampleRing.samples[i] = std::numeric_limits<float>::quiet_NaN();
    FillPicture(0x05102030);
    PlotPoints(ComputeFrameAngles(0));
    // Shade 0 leaves colours and lowers an intensity of 4 to 7 by one per tap.
    EXPECT_LT(Pixel(0, 0) >> 24, 5u);
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(Pixel(5, 5), 0x05102030u);
}

}  // namespace

// The door's snapshot at a reset: the picture and the ring before the frame
// that ends an attractor, restored into a core that starts afresh with the
// new attractor's seed, draw the same frames again; without the ring they
// do not (the first frames after a reset plot the ring as it was). A ring
// index read back from outside the ring stays inside it.
TEST_F(RenderFrameTest, SnapshotAtAResetDrawsTheSameFramesAgain)
{
    const auto time = [](int frame) { return 7.5f + 3.0f * static_cast<float>(frame); };
    sinecloud::UseCounterSequence(0xDEADBEEF, 0x9E3779B97F4A7C15);
    for (int frame = 1; frame <= 40; ++frame)
        sinecloud::DrawFrame(frameBuffer, time(frame));
    ASSERT_TRUE(sinecloud::AttractorOnShow().recording) << "the ring must hold samples for the check to mean much";
    static sinecloud::Snapshot atReset;
    sinecloud::TakeSnapshot(frameBuffer, atReset);
    // The next attractor is run C's first, which lives its whole life: the
    // reset adds the old seed shifted both ways to the counter.
    const auto old = static_cast<std::uint32_t>(attractor.seed);
    sinecloud::UseCounterSequence(0xDEADBEEFu - ((old << 13) + static_cast<std::uint32_t>(attractor.seed >> 13)), 0);
    sinecloud::EndAttractor();
    std::vector<std::vector<std::uint32_t>> frames;
    for (int frame = 41; frame <= 60; ++frame) {
        sinecloud::DrawFrame(frameBuffer, time(frame));
        frames.emplace_back(frameBuffer, frameBuffer + FramePixels);
        if (frame == 41) {
            ASSERT_TRUE(sinecloud::AttractorOnShow().justReset);
        }
    }
    const sinecloud::ShownAttractor drawn = sinecloud::AttractorOnShow();
    ASSERT_EQ(drawn.tries, 1) << "an attractor that is never rejected in these frames";

    for (const bool withRing : {true, false}) {
        attractor = AttractorAtLoad;
        counterSequence = {};
        sampleRing = {};
        FillPicture(0xDEADBEEFu);
        sinecloud::UseCounterSequence(drawn.seed, 0);
        static sinecloud::Snapshot restored;
        restored = atReset;
        if (!withRing)
            std::fill(std::begin(restored.samples), std::end(restored.samples), 0.0f);
        sinecloud::RestoreSnapshot(restored, frameBuffer);
        int differing = 0;
        for (int frame = 41; frame <= 60; ++frame) {
            sinecloud::DrawFrame(frameBuffer, time(frame));
            differing += !std::equal(frames[frame - 41].begin(), frames[frame - 41].end(), frameBuffer);
        }
        EXPECT_EQ(sinecloud::AttractorOnShow().seed, drawn.seed);
        if (withRing) {
            EXPECT_EQ(differing, 0) << "frames drawn again from the snapshot differ";
        } else {
            EXPECT_GT(differing, 0) << "the ring makes no difference: the check sees nothing";
        }
    }

    atReset.writeIndex = RingSize + 5;
    sinecloud::RestoreSnapshot(atReset, frameBuffer);
    EXPECT_EQ(sampleRing.writeIndex, 5);
    atReset.writeIndex = -1;
    sinecloud::RestoreSnapshot(atReset, frameBuffer);
    EXPECT_EQ(sampleRing.writeIndex, RingSize - 1);
}

// Every reset of run A's first 60 frames (rejections among them, most in
// the middle of a frame): the snapshot after its frame and its reset point,
// restored over a scrambled core, draw the frames up to the next reset
// again word for word.
TEST_F(RenderFrameTest, RestoredResetDrawsTheFramesAfterItAgain)
{
    constexpr int Frames = 60;
    const auto time = [](int frame) { return 1000.5f + 2.25f * static_cast<float>(frame * frame % 7 + frame); };
    struct Reset {
        int frame;
        sinecloud::ResetPoint point;
        std::unique_ptr<sinecloud::Snapshot> snapshot;
    };
    std::vector<Reset> resets;
    std::vector<std::vector<std::uint32_t>> frames;
    sinecloud::UseCounterSequence(0x12345678, 1000003);
    for (int frame = 1; frame <= Frames; ++frame) {
        sinecloud::DrawFrame(frameBuffer, time(frame));
        frames.emplace_back(frameBuffer, frameBuffer + FramePixels);
        if (sinecloud::AttractorOnShow().justReset) {
            resets.push_back({frame, sinecloud::AttractorReset(), std::make_unique<sinecloud::Snapshot>()});
            sinecloud::TakeSnapshot(frameBuffer, *resets.back().snapshot);
        }
    }
    const auto midFrame = std::count_if(resets.begin(), resets.end(), [](const Reset& r) { return r.point.iteration > 0; });
    ASSERT_GE(midFrame, 3) << "resets in the middle of a frame, which the check is for";
    for (std::size_t k = 0; k < resets.size(); ++k) {
        const Reset& reset = resets[k];
        const int end = k + 1 < resets.size() ? resets[k + 1].frame : Frames + 1;
        attractor = AttractorAtLoad;
        counterSequence = {};
        sampleRing = {};
        FillPicture(0xC0FFEEu + static_cast<std::uint32_t>(k));
        sinecloud::RestoreReset(*reset.snapshot, reset.point, frameBuffer);
        EXPECT_TRUE(sinecloud::AttractorOnShow().justReset);
        EXPECT_EQ(sinecloud::AttractorOnShow().seed, reset.point.seed);
        EXPECT_EQ(sinecloud::AttractorOnShow().tries, reset.point.tries);
        for (int frame = reset.frame + 1; frame < end; ++frame) {
            sinecloud::DrawFrame(frameBuffer, time(frame));
            ASSERT_TRUE(std::equal(frames[frame - 1].begin(), frames[frame - 1].end(), frameBuffer))
                << "frame " << frame << " after the reset at frame " << reset.frame << ", iteration "
                << reset.point.iteration;
        }
    }
}
