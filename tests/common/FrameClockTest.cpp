// The saver's frame clock: the counter's absolute reading in 1/70 s, or a
// fixed step of 3 where the machine reports no counter frequency.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameClock.h"

namespace {

TEST(FrameClockTest, ZeroFrequencyStepsByThree)
{
    float time = 0;
    for (const float expected : {3.0f, 6.0f, 9.0f, 12.0f}) {
        time = NextTimeValue(123456789, 0, time);
        EXPECT_EQ(time, expected);
    }
}

TEST(FrameClockTest, AbsoluteReadingInSeventieths)
{
    struct Case {
        std::int64_t count, frequency;
        float time;
    };
    const Case cases[] = {
        {0, 10000000, 0.0f},
        {10000000, 10000000, 70.0f},            // one second
        {1, 3, 70.0f / 3},                       // rounded once, to nearest
        {3579545LL * 3600, 3579545, 252000.0f},  // an hour of the ACPI timer
        {-10000000, 10000000, -70.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextTimeValue(c.count, c.frequency, 999.0f), c.time) << c.count << " / " << c.frequency;
}

TEST(FrameClockTest, ResolutionCoarsensAsTheReadingGrows)
{
    // With a frequency of 70 the time is the count itself, rounded to single.
    struct Case {
        std::int64_t from;
        float step;
    };
    const Case cases[] = {{1 << 23, 1.0f}, {1 << 24, 2.0f}, {1 << 27, 16.0f}};
    for (const Case& c : cases)
        for (std::int64_t count = c.from; count < c.from + 64; ++count) {
            const float time = NextTimeValue(count, 70, 0);
            EXPECT_EQ(std::fmod(time, c.step), 0.0f) << count;
            EXPECT_LE(std::abs(time - static_cast<float>(count)), c.step / 2) << count;
        }
}

}  // namespace
