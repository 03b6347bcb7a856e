// Trail effects against the byte examples, the blur spots at the picture's
// ends and at a row's start, the feedback's in-place reads and its shifts.
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "CoreFixture.h"
#include "Kernels.h"
#include "Reference.h"
#include "TrailEffects.h"

namespace {

using TrailEffectsTest = CoreTest;
using SpotMap = std::map<std::pair<int, int>, std::uint32_t>;

// The whole picture must equal the map, with zero everywhere else.
void ExpectPicture(const SpotMap& expected)
{
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const auto found = expected.find({x, y});
            const std::uint32_t want = found == expected.end() ? 0 : found->second;
            EXPECT_EQ(Pixel(x, y), want) << "at (" << x << ", " << y << ")";
        }
}

TEST_F(TrailEffectsTest, FadesCarryAndBorrowAcrossBytes)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x00000000, 0x00000000}, {0x000000F1, 0xFFFFFFF1}, {0x0000F5F5, 0xFFFFF5F5},
        {0x001000F5, 0x000EFFF5}, {0x0010F100, 0x000EF100}, {0x0001F1F5, 0x0000F1F5},
        {0x80808080, 0x70787878}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFF5, 0xFFFFFFF5},
        {0xF1000000, 0xF1000000}, {0x10000000, 0x0E000000}, {0xF0000000, 0xD2000000},
    };
    // Spread over both ends of the picture so that no word is special.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        frameBuffer[k] = cases[k].first;
        frameBuffer[FramePixels - 1 - k] = cases[k].first;
    }
    FadePixels(frameBuffer);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(frameBuffer[k], cases[k].second) << std::hex << cases[k].first;
        EXPECT_EQ(frameBuffer[FramePixels - 1 - k], cases[k].second) << std::hex << cases[k].first;
    }
}

TEST_F(TrailEffectsTest, BlueFadesToBlackIn52FramesAndIntensityIn26)
{
    frameBuffer[0] = 0x000000F0;  // blue fades once per frame
    frameBuffer[1] = 0xF0000000;  // intensity fades twice
    for (int frame = 1; frame <= 52; ++frame) {
        FadePixels(frameBuffer);
        EXPECT_EQ(frameBuffer[0] == 0, frame >= 52) << "blue after " << frame;
        EXPECT_EQ(frameBuffer[1] == 0, frame >= 26) << "intensity after " << frame;
    }
}

TEST_F(TrailEffectsTest, UniformPicturesAndTheirFixedPoints)
{
    struct Case {
        std::uint32_t before;
        float a, b;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0x00000000, 0.3f, -0.7f, 0x00000000},
        {0xFFFFFFFF, -1.0f, 1.0f, 0xFFFFFFFF},
        {0xFFFFFFFF, 0.25f, 0.5f, 0xFFFFFFFF},
        {0x80808080, 0.0f, 0.0f, 0x707F7F7F},
    };
    for (const Case& c : cases) {
        FillPicture(c.before);
        ApplyTrailEffects(c.a, c.b);
        EXPECT_EQ(std::count(frameBuffer, frameBuffer + FramePixels, c.after), FramePixels) << std::hex << c.before;
    }
}

struct SpotCase {
    const char* name;
    int x, y;
    SpotMap expected;
};

TEST_F(TrailEffectsTest, BlurSpreadsALoneBlueAcrossRowsAndEnds)
{
    const SpotCase cases[] = {
        {"middle", 100, 50,
         {{{99, 49}, 7}, {{100, 49}, 15}, {{101, 49}, 7},
          {{99, 50}, 15}, {{100, 50}, 30}, {{101, 50}, 15},
          {{99, 51}, 7}, {{100, 51}, 15}, {{101, 51}, 7}}},
        // Column 319 of the row above is the horizontal neighbour of column 0.
        {"row start", 0, 5,
         {{{0, 5}, 30}, {{1, 5}, 15}, {{0, 4}, 15}, {{0, 6}, 15}, {{1, 4}, 7}, {{1, 6}, 7},
          {{319, 3}, 7}, {{319, 4}, 15}, {{319, 5}, 7}}},
        {"first word", 0, 0, {{{0, 0}, 30}, {{1, 0}, 15}, {{0, 1}, 15}, {{1, 1}, 7}}},
        {"last word", 319, 239, {{{319, 239}, 67}, {{318, 239}, 22}, {{319, 238}, 22}, {{318, 238}, 7}}},
    };
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillPicture(0);
        Pixel(c.x, c.y) = 128;
        FadePixels(frameBuffer);
        BlurHorizontally(frameBuffer);
        BlurVertically(frameBuffer);
        ExpectPicture(c.expected);
    }
}

TEST_F(TrailEffectsTest, FeedbackAddsHighNibblesWithCarries)
{
    struct Case {
        std::uint32_t source, destination, result;
    };
    const Case cases[] = {
        {0x10203040, 0x00000000, 0x00010203},
        {0xF0F0F0F0, 0x00000000, 0x000F0F0F},
        {0x00000FFD, 0x00000000, 0x00000001},  // + 3 carries blue into green
        {0x00000FFC, 0x00000000, 0x00000000},
        {0xFFFFFFFF, 0x00000000, 0x00000000},  // + 3 wraps to 2
        {0x0000F000, 0x000000FA, 0x00000109},  // blue carries into green
        {0x0000F000, 0xFFFFFFF5, 0x00000004},  // the carry out of intensity is lost
    };
    for (const Case& c : cases) {
        // With both shifts 0, destination (0, 1) reads source (0, 2), which
        // row-major order has not reached yet.
        FillPicture(0);
        Pixel(0, 2) = c.source;
        Pixel(0, 1) = c.destination;
        AddFeedback(frameBuffer, {0, 0});
        EXPECT_EQ(Pixel(0, 1), c.result) << std::hex << c.source;
    }
}

TEST_F(TrailEffectsTest, FeedbackReadsSourcesItHasAlreadyUpdated)
{
    // a = b = 0: row shift 0, column shift 240. (0, 0) reads (240, 0) first
    // and becomes 0xFFD; later destinations reading (0, 0) see that value.
    Pixel(0, 0) = 0x00000FFC;
    Pixel(240, 0) = 0x00001000;
    AddFeedback(frameBuffer, ComputeFeedbackShift(0, 0));
    EXPECT_EQ(Pixel(0, 0), 0x00000FFDu);
    EXPECT_EQ(Pixel(40, 0), 1u);
    EXPECT_EQ(Pixel(200, 0), 1u);
    EXPECT_EQ(Pixel(40, 120), 1u);
    EXPECT_EQ(Pixel(160, 0), 1u);  // reads (240, 0) itself
}

TEST_F(TrailEffectsTest, ShiftsFromArguments)
{
    struct Case {
        float argument;
        int column, row;
    };
    const Case cases[] = {
        {-1.0f, 0, 0}, {-0.5f, 120, 120}, {0.0f, 240, 0}, {0.5f, 40, 120}, {1.0f, 160, 0},
        // 240 less about 2.4e-15 stays below 240 only with a 64-bit significand.
        {-1e-17f, 239, 239},
    };
    for (const Case& c : cases) {
        const FeedbackShift shift = ComputeFeedbackShift(c.argument, c.argument);
        EXPECT_EQ(shift.column, c.column) << c.argument;
        EXPECT_EQ(shift.row, c.row) << c.argument;
    }
}

TEST_F(TrailEffectsTest, ArgumentsOutsideTheRangeStayInsideThePicture)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float arguments[] = {nan, inf, -inf, 1.5f, -3.75f, 1e30f, -1e30f, 123456.0f};
    for (const float a : arguments)
        for (const float b : arguments) {
            const FeedbackShift shift = ComputeFeedbackShift(a, b);
            EXPECT_GE(shift.row, 0);
            EXPECT_LT(shift.row, FrameHeight);
            EXPECT_GE(shift.column, 0);
            EXPECT_LT(shift.column, FrameWidth);
            FillPicture(0x12345678);
            ApplyTrailEffects(a, b);
        }
    EXPECT_EQ(ComputeFeedbackShift(nan, nan).row, 0);
    EXPECT_EQ(ComputeFeedbackShift(nan, nan).column, 0);
    // -3.75 gives -660, brought into range as a non-negative remainder.
    EXPECT_EQ(ComputeFeedbackShift(-3.75f, -3.75f).column, 300);
    EXPECT_EQ(ComputeFeedbackShift(-3.75f, -3.75f).row, 60);
}

}  // namespace
