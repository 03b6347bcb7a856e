// The tap blends against PlotTap: the one-word tap on every edge and at
// random, and the group kernels of every set on small groups, on groups
// they must end early or leave to the caller, and on every shade and byte.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Differential.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "Projection.h"
#include "TapPatterns.h"

namespace {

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
        // The one-word tap on words of its own: it must not touch frameBuffer.
        frameBuffer[0] = word;
        PlotTap(frameBuffer, 0, s, red, green);
        frameBuffer[1] = word;
        std::uint32_t elsewhere[2] = {0, word};
        PlotTapAsWord(elsewhere, 1, s, red, green);
        ASSERT_EQ(elsewhere[1], frameBuffer[0])
            << std::hex << "word " << word << std::dec << " shade " << s << " red " << red << " green " << green;
        ASSERT_EQ(frameBuffer[1], word) << "the tap wrote frameBuffer";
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

// Two groups' worth of projected points for the vector tap kernels (so
// that a kernel that leaves a point still has a whole group after it), and
// the same points blended one by one through PlotTap.
constexpr int CasePoints = 2 * TapGroup;
struct TapGroupCase {
    std::int32_t base[CasePoints];
    std::int32_t shade[CasePoints];
    unsigned char inside[CasePoints];
};

constexpr int GroupFirst = 4 + 8 * 5;  // the index of lane 0; lanes cover patterns 44 to 59

TapGroupCase SpreadGroup()
{
    TapGroupCase group{};
    for (int lane = 0; lane < CasePoints; ++lane) {
        group.base[lane] = (10 + 14 * lane) * FrameWidth + 3 + 19 * lane;
        group.shade[lane] = 63 + 12 * lane;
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
    std::vector<TapKernelCase> kernels;
    for (const KernelSet* set : KernelSets())
        kernels.push_back({set->name, set->blendTapGroups, set->tapLanes});
    return kernels;
}

// Points 0 to count - 1 of the group, one by one through PlotTap.
void PlotTapGroupReference(const TapGroupCase& group, int count = CasePoints)
{
    for (int lane = 0; lane < count; ++lane) {
        if (!group.inside[lane])
            continue;
        const int i = GroupFirst + lane;
        const ProjectedPoint point{group.base[lane] / FrameWidth, group.base[lane] % FrameWidth,
                                   static_cast<std::uint32_t>(group.shade[lane])};
        for (int tap = 0; tap < 3; ++tap)
            PlotTap(frameBuffer, TapPixel(point, i, tap), point.shade, sampleRing.colourIndices[i - RedIndexLag],
                    sampleRing.colourIndices[i - GreenIndexLag]);
    }
}

// Runs a kernel on the group as the plotter does: each point the kernel
// leaves is blended alone, through PlotTap, and the kernel is called again
// after it. Returns the points it left.
std::vector<int> RunTapGroups(TapGroupKernel kernel, const TapGroupCase& group)
{
    CertifiedBatch batch{};
    std::copy(std::begin(group.base), std::end(group.base), batch.base);
    std::copy(std::begin(group.shade), std::end(group.shade), batch.shade);
    std::copy(std::begin(group.inside), std::end(group.inside), batch.inside);
    std::vector<int> left;
    const auto blend = [&](int k) {
        return OnPictureElsewhere([&](std::uint32_t* picture) {
            return kernel(batch, GroupFirst, k, CasePoints, sampleRing.colourIndices, picture);
        });
    };
    for (int k = 0; (k = blend(k)) < CasePoints; ++k) {
        left.push_back(k);
        TapGroupCase alone{};
        alone.base[k] = group.base[k];
        alone.shade[k] = group.shade[k];
        alone.inside[k] = group.inside[k];
        PlotTapGroupReference(alone, k + 1);
    }
    return left;
}

// Whether point k's block may share a pixel with point l's.
bool MayShare(const TapGroupCase& group, int k, int l)
{
    return group.inside[k] && group.inside[l] && BlocksMayShare(group.base[k], group.base[l]);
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
            EXPECT_EQ(RunTapGroups(kernel.blend, group), std::vector<int>{}) << what << ", " << kernel.name;
            EXPECT_EQ(FirstDifference(expected), -1) << what << ", " << kernel.name;
        }
    }

    // With the points it leaves blended alone, every kernel must give
    // PlotTap's words; it must leave the points in refused, and leave no
    // other point but one whose block may share a pixel with the next one's
    // or one of the last, fewer than its group.
    void ExpectBlendedWithHelp(const TapGroupCase& group, const char* what, std::vector<int> refused = {})
    {
        const auto before = Snapshot();
        PlotTapGroupReference(group);
        const auto expected = Snapshot();
        for (const TapKernelCase& kernel : TapKernels()) {
            Restore(before);
            const std::vector<int> left = RunTapGroups(kernel.blend, group);
            EXPECT_EQ(FirstDifference(expected), -1) << what << ", " << kernel.name;
            for (const int k : refused)
                EXPECT_NE(std::find(left.begin(), left.end(), k), left.end()) << what << ", " << kernel.name << ", point " << k;
            for (const int k : left) {
                const bool allowed = std::find(refused.begin(), refused.end(), k) != refused.end() ||
                                     (k + 1 < CasePoints && MayShare(group, k, k + 1)) || k > CasePoints - kernel.lanes;
                EXPECT_TRUE(allowed) << what << ", " << kernel.name << " left point " << k;
            }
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

    // Points outside the picture carry base 0, which must not make them
    // share a pixel with each other, and meaningless shades.
    TapGroupCase outside = SpreadGroup();
    outside.inside[2] = 0;
    outside.base[2] = 0;
    outside.shade[2] = 1000;
    outside.inside[6] = 0;
    outside.base[6] = 0;
    ExpectBlendedLikePlotTap(outside, "points outside");

    // Blocks two columns or a row and two columns apart share no pixel.
    for (const int apart : {2, 318, 322, 640}) {
        TapGroupCase near = SpreadGroup();
        near.base[5] = near.base[1] + apart;
        ExpectBlendedLikePlotTap(near, "blocks apart");
    }
    // Nor do blocks whose bases agree in their low 16 bits.
    for (const int apart : {1 << 16, (1 << 16) + FrameWidth}) {
        TapGroupCase far = SpreadGroup();
        far.base[5] = far.base[0] + apart;
        ExpectBlendedLikePlotTap(far, "bases 2^16 apart");
    }
}

TEST_F(TapGroupTest, EndsGroupsAtSharedPixelsAndLeavesWhatItCannotBlend)
{
    // Two points whose 2 x 2 blocks may share a pixel, in every lane pair;
    // a group ends before the later one.
    for (int first = 0; first < TapGroup; ++first)
        for (int second = 0; second < TapGroup; ++second)
            for (const int apart : {0, 1, 319, 320, 321}) {
                if (first == second)
                    continue;
                TapGroupCase group = SpreadGroup();
                group.base[second] = group.base[first] + apart;
                ExpectBlendedWithHelp(group, "overlapping blocks");
            }
    // All on one block, as a cloud that has just started.
    TapGroupCase crowded = SpreadGroup();
    std::fill(std::begin(crowded.base), std::end(crowded.base), 120 * FrameWidth + 160);
    ExpectBlendedWithHelp(crowded, "one block");
    // Pairs on one block, then the next pair elsewhere.
    for (int lane = 0; lane < CasePoints; ++lane)
        crowded.base[lane] = SpreadGroup().base[lane / 2 * 2];
    ExpectBlendedWithHelp(crowded, "pairs");

    TapGroupCase shade = SpreadGroup();
    shade.shade[3] = 256;  // targets of 256 do not fit a byte
    ExpectBlendedWithHelp(shade, "shade 256", {3});
    shade.shade[3] = -1;
    ExpectBlendedWithHelp(shade, "negative shade", {3});

    for (const std::int32_t index : {257, -1}) {
        for (const int lane : {0, 7}) {
            TapGroupCase group = SpreadGroup();
            // The red index of a lane is the green one of the next.
            sampleRing.colourIndices[GroupFirst + lane - RedIndexLag] = index;
            ExpectBlendedWithHelp(group, "red index", std::vector{lane, lane + 1});
            sampleRing.colourIndices[GroupFirst + lane - RedIndexLag] = 5;
            sampleRing.colourIndices[GroupFirst + lane - GreenIndexLag] = index;
            ExpectBlendedWithHelp(group, "green index", lane == 0 ? std::vector{0} : std::vector{lane - 1, lane});
            sampleRing.colourIndices[GroupFirst + lane - GreenIndexLag] = 5;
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
                PlotTap(frameBuffer, TapPixel(point, i, tap), point.shade, sampleRing.colourIndices[i - RedIndexLag],
                        sampleRing.colourIndices[i - GreenIndexLag]);
        }
        const auto expected = Snapshot();
        for (const TapKernelCase& kernel : TapKernels()) {
            Restore(before);
            ASSERT_EQ(OnPictureElsewhere([&](std::uint32_t* picture) {
                          return kernel.blend(batch, GroupFirst, 0, ProjectionBatch, sampleRing.colourIndices, picture);
                      }),
                      ProjectionBatch)
                << kernel.name;
            ASSERT_EQ(FirstDifference(expected), -1) << "shade " << shade << ", " << kernel.name;
        }
    }
}

}  // namespace
