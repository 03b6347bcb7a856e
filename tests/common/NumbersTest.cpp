// The number syntax every front end's options take, the page's query too:
// what is accepted, what it reads as, and what is refused.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "Numbers.h"

namespace {

using namespace std::string_view_literals;

// Feeds tables of texts to the parsers for whole numbers, counter sequences, decimal floats and
// delays, and checks both the verdict and the output variable. The whole-number, counter and
// refused-decimal tests preset their outputs, so a refusal that still wrote something shows. The
// later tests add the limit on a text's length and the range of a delay.
TEST(NumbersTest, WholeNumbersAreDigitsInRange)
{
    const struct {
        std::string_view text;
        // Both bounds are themselves accepted. The row for 18446744073709551616, which is 2^64,
        // has a low of 0 on purpose: a sum that wrapped to 0 would pass the range check, so the
        // overflow has to be caught while reading.
        std::uint64_t low, high;
        bool accepted;
        // Not used for refused rows, which expect the preset 12345 instead.
        std::uint64_t value;
    } cases[] = {
        {"1", 1, 100000000, true, 1},
        {"100000000", 1, 100000000, true, 100000000},
        {"0007", 1, 8, true, 7},
        {"18446744073709551615", 0, UINT64_MAX, true, UINT64_MAX},
        {"100000001", 1, 100000000, false, 0},
        {"0", 1, 8, false, 0},
        {"18446744073709551616", 0, UINT64_MAX, false, 0},
        {"0x10", 1, 100000000, false, 0},
        {"+5", 1, 100000000, false, 0},
        {"-5", 0, 100000000, false, 0},
        {" 5", 1, 100000000, false, 0},
        {"5 ", 1, 100000000, false, 0},
        {"1e12", 1, 100000000, false, 0},
        {"Infinity", 1, 100000000, false, 0},
        {"5\0"sv, 1, 100000000, false, 0},
        {"", 1, 100000000, false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t value = 12345;
        EXPECT_EQ(ParseWholeNumber(c.text, c.low, c.high, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : 12345) << c.text;
    }
}

TEST(NumbersTest, CountersAreDecimalOrHexAndWhole)
{
    const struct {
        // A view keeps its length, so "1\0:2"sv is four characters. As a plain C string it would
        // end at the NUL and read as a valid "1".
        std::string_view text;
        bool accepted;
        std::uint64_t start, step;
    } cases[] = {
        {"42", true, 42, 0},
        {"0x12345678:1000003", true, 0x12345678, 1000003},
        {"0XdeadBEEF:0x9E3779B97F4A7C15", true, 0xDEADBEEF, 0x9E3779B97F4A7C15},
        {"0xFFFFFFFFFFFFFFFF:18446744073709551615", true, UINT64_MAX, UINT64_MAX},
        {"1\0:2"sv, false, 0, 0},
        {"1:2\0"sv, false, 0, 0},
        {"1:", false, 0, 0},
        {":1", false, 0, 0},
        {"1:2:3", false, 0, 0},
        {"0x", false, 0, 0},
        {"0x1g", false, 0, 0},
        {"-1", false, 0, 0},
        {"0x10000000000000000", false, 0, 0},
        {"\t1", false, 0, 0},
    };
    for (const auto& c : cases) {
        // An accepted text without a step must set step to 0, not leave the 9. "1:" and "1:2:3"
        // begin with a good start value, so neither output may be written until the whole text has
        // been read.
        std::uint64_t start = 7, step = 9;
        EXPECT_EQ(ParseCounterSequence(c.text, start, step), c.accepted) << c.text;
        EXPECT_EQ(start, c.accepted ? c.start : 7) << c.text;
        EXPECT_EQ(step, c.accepted ? c.step : 9) << c.text;
    }
}

TEST(NumbersTest, DecimalsAreReadToTheNearestFloat)
{
    const struct {
        std::string_view text;
        // Compared as bits because float equality takes -0 and +0 as the same; -1e-50 must keep
        // its sign and give 0x80000000.
        std::uint32_t bits;
    } cases[] = {
        {"3", 0x40400000u},
        {"-2.5e3", 0xC51C4000u},
        {"+.5", 0x3F000000u},
        {"3.", 0x40400000u},
        {"1.1666666", std::bit_cast<std::uint32_t>(1.1666666f)},
        {"1E-1", std::bit_cast<std::uint32_t>(0.1f)},
        {"3.4028235e38", 0x7F7FFFFFu},
        // Below the normal floats: subnormals and signed zeros.
        {"1e-40", 0x000116C2u},
        {"0.0000000000000000000000000000000000000001", 0x000116C2u},
        {"1.4e-45", 0x00000001u},
        {"-1e-50", 0x80000000u},
    };
    for (const auto& c : cases) {
        float value = 0;
        EXPECT_TRUE(ParseDecimalFloat(c.text, value)) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), c.bits) << c.text;
    }
}

TEST(NumbersTest, OnlyFiniteDecimalsAreNumbers)
{
    // Overflow is refused although underflow is accepted. 3.4028235e38 still rounds to the largest
    // float, but 3.4028236e38 lies past the midpoint to 2^128 and would round to infinity.
    const std::string_view refused[] = {
        "0x1p1",
        "0x116C2p-149",
        "0X10",
        "inf",
        "-Infinity",
        "nan",
        "NAN(1)",
        " 3",
        "3 ",
        "\t3",
        "3\0"sv,
        "3e",
        "3e+",
        "e3",
        ".",
        "-",
        "+",
        "",
        "1.5.2",
        "3,5",
        "3.4028236e38",
        "-1e39",
        "1e999999999999",
    };
    for (const std::string_view text : refused) {
        float value = 1.5f;
        EXPECT_FALSE(ParseDecimalFloat(text, value)) << text;
        EXPECT_EQ(value, 1.5f) << text;
    }
}

// A number's text is bounded: anything longer is refused before it is
// read, however valid its digits.
TEST(NumbersTest, LongTextsAreRefused)
{
    // The "3." takes two characters, so this text is exactly LongestNumberText long.
    const std::string longest = "3." + std::string(LongestNumberText - 2, '0');
    const std::string longer = longest + "0";
    float value = 0;
    EXPECT_TRUE(ParseDecimalFloat(longest, value));
    EXPECT_FALSE(ParseDecimalFloat(longer, value));
    EXPECT_FALSE(ParseDecimalFloat("3." + std::string(1350000, '0'), value));
    std::uint64_t n = 0;
    // Leading zeros count towards the length: this text just fits and reads as 1, and one more
    // zero gets the same value refused.
    EXPECT_TRUE(ParseUnsigned64(std::string(LongestNumberText - 1, '0') + "1", n));
    EXPECT_FALSE(ParseUnsigned64(std::string(LongestNumberText, '0') + "1", n));
    EXPECT_FALSE(ParseUnsigned64("0x" + std::string(LongestNumberText, '0') + "1", n));
}

TEST(NumbersTest, DelaysAreWholeMicrosecondsUpTo100Seconds)
{
    long delay = -1;
    EXPECT_TRUE(ParseDelayMicroseconds("100000000", delay));
    EXPECT_EQ(delay, 100000000);
    EXPECT_TRUE(ParseDelayMicroseconds("0", delay));
    EXPECT_EQ(delay, 0);
    // 999999999 fits even a 32-bit long, so it is the range that refuses it. "1e6" is a decimal
    // float but not a whole number here.
    for (const std::string_view text : {"100000001", "999999999", "0x10", "-1", "5ms", "1e6", ""})
        EXPECT_FALSE(ParseDelayMicroseconds(text, delay)) << text;
}

}  // namespace
