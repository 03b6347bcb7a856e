// The -fps line from clock readings: nothing until a second has passed,
// then the rate and the core share over that second, counted afresh.
#include <gtest/gtest.h>

#include "FrameRateMeter.h"

namespace {

constexpr std::int64_t Millisecond = 1000000;

TEST(FrameRateMeterTest, ReportsEachSecondAfresh)
{
    FrameRateMeter meter(5000 * Millisecond, 100 * Millisecond);
    for (int frame = 1; frame <= 29; ++frame)
        meter.CountFrame((5000 + frame * 33) * Millisecond, (100 + frame * 10) * Millisecond);
    EXPECT_EQ(meter.Text(), "");  // 957 ms: not yet
    meter.CountFrame(6250 * Millisecond, 500 * Millisecond);
    EXPECT_EQ(meter.Text(), "24.0 fps, 32% of a core");  // 30 frames, 400 ms of 1250
    meter.CountFrame(7250 * Millisecond, 1500 * Millisecond);
    EXPECT_EQ(meter.Text(), "1.0 fps, 100% of a core");
}

}  // namespace
