// The caption in both forms, with the extremes of every field.
#include <gtest/gtest.h>

#include <cstdint>

#include "Caption.h"

namespace {

// Formats each row into a buffer of CaptionSize and compares the whole string: an age of 0 or -2
// leaves only tries and seed, while the positive ages add the range and the age.
TEST(CaptionTest, ShortAndLongForms)
{
    struct Case {
        // The seed prints as its unsigned 32-bit pattern, so -5 reads FFFFFFFB.
        std::int32_t tries, seed;
        float low, high;
        std::int32_t age;
        const char* text;
    };
    const Case cases[] = {
        {3, 42, 0, 0, -2, "#3 [0000002A]"},
        {3, 42, 0, 0, 0, "#3 [0000002A]"},
        {3, 42, -1.25f, 2.5f, 17, "#3 [0000002A] (-1.250 ~ 2.500) 17"},
        {0, -5, -0.05f, 2.372f, 256, "#0 [FFFFFFFB] (-0.050 ~ 2.372) 256"},
        {-2147483647 - 1, -2147483647 - 1, -1e6f, 1e6f, 2147483647,
         "#-2147483648 [80000000] (-1000000.000 ~ 1000000.000) 2147483647"},
    };
    for (const Case& c : cases) {
        char text[CaptionSize];
        FormatCaption(text, sizeof text, c.tries, c.seed, c.low, c.high, c.age);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
