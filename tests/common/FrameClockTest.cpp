// The savers' frame clock: the counter's first reading in 1/70 s, reduced,
// then the time since, or a fixed step of 3 where the machine reports no
// counter frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "FrameClock.h"

namespace {

TEST(FrameClockTest, ZeroFrequencyStepsByThree)
{
    FrameClock clock;
    float time = 0;
    for (const float expected : {3.0f, 6.0f, 9.0f, 12.0f}) {
        time = NextTimeValue(clock, 123456789, 0, time);
        EXPECT_EQ(time, expected);
    }
}

TEST(FrameClockTest, FirstReadingInSeventieths)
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
        // Reduced modulo 2^20 units: 2^20 + 5 units, and a day's 6,048,000.
        {(ReducedRange + 5) * 1000, 70000, 5.0f},
        {86400LL * 10000000, 10000000, static_cast<float>(86400 * 70 % ReducedRange)},
    };
    for (const Case& c : cases) {
        FrameClock clock;
        EXPECT_EQ(NextTimeValue(clock, c.count, c.frequency, 999.0f), c.time) << c.count << " / " << c.frequency;
    }
}

// After any uptime the frames turn evenly: 30 frames 1/30 s apart each step
// by 70/30 units, within the rounding of a float at the reduced time, and
// the first frame still depends on the counter.
TEST(FrameClockTest, StepsEvenlyAtAnyUptime)
{
    constexpr std::int64_t Day = 86400;
    struct Case {
        const char* uptime;
        std::int64_t seconds;
    };
    const Case cases[] = {{"0", 0}, {"3 days", 3 * Day}, {"30 days", 30 * Day}, {"1 year", 365 * Day}};
    struct Counter {
        const char* name;
        std::int64_t frequency;
    };
    const Counter counters[] = {{"nanoseconds", 1000000000}, {"10 MHz", 10000000}, {"ACPI", 3579545}};
    for (const Counter& counter : counters)
        for (const Case& c : cases) {
            FrameClock clock;
            const std::int64_t boot = c.seconds * counter.frequency + counter.frequency / 7;
            const float first = NextTimeValue(clock, boot, counter.frequency, 0);
            const long double reading = static_cast<long double>(boot) * 70 / counter.frequency;
            EXPECT_NEAR(first, std::fmod(reading, static_cast<long double>(ReducedRange)), 0.125)
                << counter.name << ", " << c.uptime;
            EXPECT_LT(std::abs(first), static_cast<float>(ReducedRange));
            float previous = first;
            std::int64_t previousCount = boot;
            for (int frame = 1; frame <= 30; ++frame) {
                // The counter's whole ticks nearest to 1/30 s apart.
                const std::int64_t count = boot + frame * counter.frequency / 30;
                const float time = NextTimeValue(clock, count, counter.frequency, 0);
                const double step = static_cast<double>(count - previousCount) * 70 / counter.frequency;
                ASSERT_NEAR(step, 70.0 / 30, 70.0 / counter.frequency);
                // Two roundings of half a unit in the last place each.
                const float rounding = std::nextafter(std::abs(time), INFINITY) - std::abs(time);
                EXPECT_NEAR(time - previous, step, rounding) << counter.name << ", " << c.uptime << ", frame " << frame;
                previous = time;
                previousCount = count;
            }
        }
}

// A fixed clock's first frame that is not finite, for a number of frames
// and without end (0), where a step too small for the clock's size leaves
// it where it is.
TEST(FrameClockTest, FixedClocksOverflowWhereTheSumsDo)
{
    const struct {
        float start, step;
        int frames, overflow;
    } cases[] = {
        {0, 3e38f, 0, 2},
        {0, 1e38f, 0, 4},
        {0, 0x1p127f, 0, 2},
        {0, -3e38f, 0, 2},
        {0, 3e38f, 1, 0},
        {0, 1e38f, 3, 0},
        {3e38f, 1e38f, 2, 1},
        {-3e38f, -1e38f, 0, 1},
        {0, 3, 0, 0},
        {0, 3, 100000000, 0},
        {3.4e38f, 1e30f, 0, 0},
        {0, 0, 0, 0},
        // Far enough to leave the finite floats before the steps stop
        // counting, and not quite.
        {0, 2e31f, 0, 16781315},
        {0, 2e31f, 16781314, 0},
        {0, 1e31f, 0, 0},
        {0, -1e31f, 0, 0},
        {-3.4e38f, 1e30f, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockOverflowFrame(c.start, c.step, c.frames), c.overflow)
            << c.start << " + " << c.step << " x " << c.frames;
}

}  // namespace
