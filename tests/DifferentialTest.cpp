// The fast forms against the straightforward ones, word for word: trail
// kernels on random pictures and shifts, the plotter on random, extreme and
// non-finite rings, the one-word tap, the fast truncation, whole frames, the
// projection kernels near their rounding boundaries, and the tap group
// kernels on small groups and on every shade and byte.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CoreFixture.h"
#include "Cpu.h"
#include "Projection.h"
#include "ProjectionKernels.h"
#include "RenderFrame.h"
#include "TapPatterns.h"
#include "TrailEffects.h"
#include "TrailKernels.h"

namespace {

using DifferentialTest = CoreTest;

std::vector<std::uint32_t> Snapshot() { return {frameBuffer, frameBuffer + FramePixels}; }

void Restore(const std::vector<std::uint32_t>& words) { std::copy(words.begin(), words.end(), frameBuffer); }

// The index of the first differing word, or -1.
int FirstDifference(const std::vector<std::uint32_t>& expected)
{
    for (int i = 0; i < FramePixels; ++i)
        if (frameBuffer[i] != expected[i])
            return i;
    return -1;
}

void FillRandom(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<std::uint32_t> any;
    for (int i = 0; i < FramePixels; ++i) {
        std::uint32_t word = any(random);
        if (kind == 1)
            word |= 0xF0F0F0F0u;  // bytes of 240 and more: carries everywhere
        if (kind == 2)
            word &= 0x0F0F0F0Fu;  // small bytes: borrows
        frameBuffer[i] = word;
    }
}

TEST_F(DifferentialTest, TrailKernelsMatchOnRandomPicturesAndShifts)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> row(0, FrameHeight - 1), column(0, FrameWidth - 1);
    const bool avx2 = HaveAvx2Kernels();
    for (int round = 0; round < 40; ++round) {
        FillRandom(random, round % 3);
        // Every shift makes one row read itself; the first rounds pin the
        // shifts' ends, the rest are random.
        const FeedbackShift shift = round < 4 ? FeedbackShift{round % 2 * 239, round / 2 * 319}
                                              : FeedbackShift{row(random), column(random)};
        const auto before = Snapshot();
        FadePixels();
        BlurHorizontally();
        BlurVertically();
        AddFeedback(shift);
        const auto expected = Snapshot();
        Restore(before);
        TrailPassesSse2(frameBuffer, shift);
        ASSERT_EQ(FirstDifference(expected), -1) << "SSE2, round " << round;
        if (avx2) {
            Restore(before);
            TrailPassesAvx2(frameBuffer, shift);
            ASSERT_EQ(FirstDifference(expected), -1) << "AVX2, round " << round;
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
            Restore(before);
            ApplyTrailEffects(a, b);
            ASSERT_EQ(FirstDifference(expected), -1) << a << ", " << b;
        }
}

TEST_F(DifferentialTest, OneWordTapMatchesPlotTap)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<std::uint32_t> any;
    std::uniform_int_distribution<std::uint32_t> shade(0, 256);
    std::uniform_int_distribution<std::int32_t> colour(0, 256);
    const std::uint32_t edgeShades[] = {0, 1, 63, 160, 255, 256};
    const std::int32_t edgeColours[] = {0, 1, 128, 255, 256};
    const std::uint32_t edgeWords[] = {0, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x80808080, 0x07050505, 0xFF0000FF};
    const auto check = [](std::uint32_t word, std::uint32_t s, std::int32_t red, std::int32_t green) {
        frameBuffer[0] = word;
        PlotTap(0, s, red, green);
        frameBuffer[1] = word;
        PlotTapAsWord(1, s, red, green);
        ASSERT_EQ(frameBuffer[1], frameBuffer[0])
            << std::hex << "word " << word << std::dec << " shade " << s << " red " << red << " green " << green;
    };
    for (const std::uint32_t word : edgeWords)
        for (const std::uint32_t s : edgeShades)
            for (const std::int32_t red : edgeColours)
                for (const std::int32_t green : edgeColours)
                    check(word, s, red, green);
    for (int k = 0; k < 1000000; ++k) {
        const std::uint32_t s = shade(random);
        // Intensities near the shade decide refusal: make them common.
        std::uint32_t word = any(random);
        if (k % 2 == 0)
            word = (word & 0x00FFFFFFu) | (std::min<std::uint32_t>(255, s + (word >> 28)) << 24);
        check(word, s, colour(random), colour(random));
    }
    // Outside the ranges the frames produce, the tap falls back to PlotTap.
    check(0x12345678, 5000, -7, 1 << 30);
}

TEST_F(DifferentialTest, FastTruncationMatchesTheExactOne)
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
        ASSERT_EQ(TruncateToInt32Fast(v), TruncateToInt32(v)) << static_cast<double>(v);
}

// Ring contents that take the plotter's certified and its fallback paths.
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
    default:
        return random() % 4 == 0 ? extremes[random() % std::size(extremes)] : usual(random) * 1.9f;
    }
}

TEST_F(DifferentialTest, PlotterMatchesOnRandomExtremeAndNonFiniteRings)
{
    std::mt19937 random(31337);
    std::uniform_int_distribution<std::int32_t> colour(0, 256);
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < RingSize; ++i) {
            sampleRing.samples[i] = RingSample(random, round % 3);
            sampleRing.colourIndices[i] = colour(random);
        }
        FillRandom(random, round % 3);
        const float time = round < 3 ? 0.0f : static_cast<float>(random() % 100000) * 1.25f;
        const FrameAngles angles = ComputeFrameAngles(time);
        const auto before = Snapshot();
        PlotPointsReference(angles);
        const auto expected = Snapshot();
        Restore(before);
        PlotPoints(angles);
        ASSERT_EQ(FirstDifference(expected), -1) << "round " << round;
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
        counterSequence = {true, 0xDEADBEEF, 0x9E3779B97F4A7C15ull};
        Restore(picture);
        timeValue = 1000000;
    };
    constexpr int Frames = 40;
    std::vector<std::vector<std::uint32_t>> expected;
    start();
    for (int frame = 0; frame < Frames; ++frame) {
        timeValue += 1.1666666f;
        RenderFrameReference();
        expected.push_back(Snapshot());
    }
    start();
    for (int frame = 0; frame < Frames; ++frame) {
        timeValue += 1.1666666f;
        RenderFrame();
        ASSERT_EQ(FirstDifference(expected[frame]), -1) << "frame " << frame + 1;
    }
}

}  // namespace

namespace {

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
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < RingSize; ++i) {
            // At unit angles the oldest sample of a triple is the depth.
            const bool depthSlot = i % 3 == 0;
            sampleRing.samples[i] = kind == 0   ? usual(random)
                                    : kind == 1 ? (depthSlot ? nearMidpoints[random() % nearMidpoints.size()] : usual(random))
                                                : static_cast<float>(dyadic(random)) / 64;
        }
        const FrameAngles angles = kind == 0 ? ComputeFrameAngles(1234.5f) : unit;
        for (const auto kernel : {ProjectBatchSse2, ProjectBatchAvx2}) {
            if (kernel == ProjectBatchAvx2 && !HaveAvx2Kernels())
                continue;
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
                    }
                }
            }
        }
    }
    // The boundary cases really reached the extended path: quotients near a
    // float midpoint, and sums that are exact integers.
    EXPECT_GT(uncertified[1], 0);
    EXPECT_GT(uncertified[2], 1000);
}

}  // namespace

namespace {

// A group of eight projected points for the vector tap kernel, and the same
// points blended one by one through PlotTap.
struct TapGroupCase {
    std::int32_t base[TapGroup];
    std::int32_t shade[TapGroup];
    unsigned char inside[TapGroup];
};

constexpr int GroupFirst = 4 + 8 * 5;  // the index of lane 0; lanes cover patterns 44 to 51

TapGroupCase SpreadGroup()
{
    TapGroupCase group{};
    for (int lane = 0; lane < TapGroup; ++lane) {
        group.base[lane] = (20 + 25 * lane) * FrameWidth + 3 + 37 * lane;
        group.shade[lane] = 63 + 27 * lane;
        group.inside[lane] = 1;
    }
    return group;
}

struct TapKernelCase {
    const char* name;
    TapGroupKernel blend;
    int lanes;
};

std::vector<TapKernelCase> TapKernels()
{
    std::vector<TapKernelCase> kernels{{"SSE2", BlendTapGroupsSse2, 4}};
    if (HaveAvx2Kernels())
        kernels.push_back({"AVX2", BlendTapGroupsAvx2, 8});
    return kernels;
}

// Runs a kernel on the group; returns where it stopped.
int RunTapGroup(TapGroupKernel kernel, const TapGroupCase& group)
{
    CertifiedBatch batch{};
    std::copy(std::begin(group.base), std::end(group.base), batch.base);
    std::copy(std::begin(group.shade), std::end(group.shade), batch.shade);
    std::copy(std::begin(group.inside), std::end(group.inside), batch.inside);
    return kernel(batch, GroupFirst, 0, TapGroup, sampleRing.colourIndices, frameBuffer);
}

// Points 0 to count - 1 of the group, one by one through PlotTap.
void PlotTapGroupReference(const TapGroupCase& group, int count = TapGroup)
{
    for (int lane = 0; lane < count; ++lane) {
        if (!group.inside[lane])
            continue;
        const int i = GroupFirst + lane;
        const ProjectedPoint point{group.base[lane] / FrameWidth, group.base[lane] % FrameWidth,
                                   static_cast<std::uint32_t>(group.shade[lane])};
        for (int tap = 0; tap < 3; ++tap)
            PlotTap(TapPixel(point, i, tap), point.shade, sampleRing.colourIndices[i - 3], sampleRing.colourIndices[i - 4]);
    }
}

class TapGroupTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        std::mt19937 random(77);
        FillRandom(random, 0);
        for (int i = 0; i < RingSize; ++i)
            sampleRing.colourIndices[i] = static_cast<std::int32_t>(random() % 257);
    }

    // Every kernel must take the whole group and give PlotTap's words.
    void ExpectBlendedLikePlotTap(const TapGroupCase& group, const char* what)
    {
        const auto before = Snapshot();
        PlotTapGroupReference(group);
        const auto expected = Snapshot();
        for (const TapKernelCase& kernel : TapKernels()) {
            Restore(before);
            EXPECT_EQ(RunTapGroup(kernel.blend, group), TapGroup) << what << ", " << kernel.name;
            EXPECT_EQ(FirstDifference(expected), -1) << what << ", " << kernel.name;
        }
    }

    // Every kernel must blend the groups before the one holding the lane (or
    // both lanes, when they fall in one of its groups) and leave that group
    // to its caller, untouched.
    void ExpectDeclined(const TapGroupCase& group, int lane, const char* what, int otherLane = -1)
    {
        const auto before = Snapshot();
        for (const TapKernelCase& kernel : TapKernels()) {
            const int start = lane / kernel.lanes * kernel.lanes;
            const bool oneGroup = otherLane < 0 || otherLane / kernel.lanes * kernel.lanes == start;
            const int stop = oneGroup ? start : TapGroup;
            Restore(before);
            PlotTapGroupReference(group, stop);
            const auto expected = Snapshot();
            Restore(before);
            EXPECT_EQ(RunTapGroup(kernel.blend, group), stop) << what << ", " << kernel.name;
            EXPECT_EQ(FirstDifference(expected), -1) << what << ", " << kernel.name;
        }
    }
};

TEST_F(TapGroupTest, BlendsSeparatePointsWithTheirOwnCoincidingTaps)
{
    // Patterns 44 to 51 include taps on one pixel twice and three times.
    ExpectBlendedLikePlotTap(SpreadGroup(), "spread points");

    TapGroupCase ends = SpreadGroup();
    ends.base[0] = 0;                                                      // the image's first pixel
    ends.base[7] = LastBaseRow * FrameWidth + LastBaseColumn;             // taps reach its last
    ends.base[3] = 100 * FrameWidth + LastBaseColumn;                      // a row's last column ...
    ends.base[4] = 102 * FrameWidth;                                        // ... and a later row's first
    ends.shade[1] = 255;
    ends.shade[2] = 0;
    ExpectBlendedLikePlotTap(ends, "picture ends, shades 0 and 255");

    FillPicture(0xFFFFFFFFu);
    ExpectBlendedLikePlotTap(ends, "saturated picture");

    // Points outside the picture carry meaningless bases and shades.
    TapGroupCase outside = SpreadGroup();
    outside.inside[2] = 0;
    outside.base[2] = -5;
    outside.shade[2] = 1000;
    outside.inside[6] = 0;
    outside.base[6] = outside.base[5];
    ExpectBlendedLikePlotTap(outside, "points outside");

    // Blocks two columns or a row and two columns apart share no pixel.
    for (const int apart : {2, 318, 322, 640}) {
        TapGroupCase near = SpreadGroup();
        near.base[5] = near.base[1] + apart;
        ExpectBlendedLikePlotTap(near, "blocks apart");
    }
}

TEST_F(TapGroupTest, LeavesGroupsItCannotBlendExactlyToTheCaller)
{
    // Two points whose 2 x 2 blocks may share a pixel, in every lane pair;
    // successive groups need no such test.
    for (int first = 0; first < TapGroup; ++first)
        for (int second = 0; second < TapGroup; ++second)
            for (const int apart : {0, 1, 319, 320, 321}) {
                if (first == second)
                    continue;
                TapGroupCase group = SpreadGroup();
                group.base[second] = group.base[first] + apart;
                ExpectDeclined(group, first, "overlapping blocks", second);
            }

    TapGroupCase shade = SpreadGroup();
    shade.shade[3] = 256;  // targets of 256 do not fit a byte
    ExpectDeclined(shade, 3, "shade 256");
    shade.shade[3] = -1;
    ExpectDeclined(shade, 3, "negative shade");

    for (const std::int32_t index : {257, -1}) {
        for (const int lane : {0, 7}) {
            TapGroupCase group = SpreadGroup();
            sampleRing.colourIndices[GroupFirst + lane - 3] = index;  // red of the lane
            ExpectDeclined(group, lane, "red index");
            sampleRing.colourIndices[GroupFirst + lane - 3] = 5;
            sampleRing.colourIndices[GroupFirst + lane - 4] = index;  // green of the lane
            ExpectDeclined(group, lane, "green index");
            sampleRing.colourIndices[GroupFirst + lane - 4] = 5;
        }
    }
}

// Every shade the kernel blends, on every byte value in every channel:
// 256 points on separate blocks, the old bytes of point k all k.
TEST_F(TapGroupTest, BlendsEveryShadeOnEveryByteLikePlotTap)
{
    std::mt19937 random(5);
    CertifiedBatch batch{};
    for (int shade = 0; shade <= 255; ++shade) {
        for (int k = 0; k < ProjectionBatch; ++k) {
            batch.base[k] = (k / 32) * 3 * FrameWidth + (k % 32) * 3;
            batch.shade[k] = shade;
            batch.inside[k] = 1;
            const auto old = static_cast<std::uint32_t>(k) * 0x01010101u;
            for (const int offset : {0, 1, FrameWidth, FrameWidth + 1})
                frameBuffer[batch.base[k] + offset] = old;
        }
        for (int i = 0; i < RingSize; ++i)
            sampleRing.colourIndices[i] = static_cast<std::int32_t>(random() % 257);
        const auto before = Snapshot();
        for (int k = 0; k < ProjectionBatch; ++k) {
            const int i = GroupFirst + k;
            const ProjectedPoint point{batch.base[k] / FrameWidth, batch.base[k] % FrameWidth,
                                       static_cast<std::uint32_t>(shade)};
            for (int tap = 0; tap < 3; ++tap)
                PlotTap(TapPixel(point, i, tap), point.shade, sampleRing.colourIndices[i - 3],
                        sampleRing.colourIndices[i - 4]);
        }
        const auto expected = Snapshot();
        for (const TapKernelCase& kernel : TapKernels()) {
            Restore(before);
            ASSERT_EQ(kernel.blend(batch, GroupFirst, 0, ProjectionBatch, sampleRing.colourIndices, frameBuffer),
                      ProjectionBatch)
                << kernel.name;
            ASSERT_EQ(FirstDifference(expected), -1) << "shade " << shade << ", " << kernel.name;
        }
    }
}

}  // namespace
