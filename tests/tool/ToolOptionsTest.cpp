// The render tool's option values: what is accepted and how it is read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "Options.h"

namespace {

RenderOptions Parse(std::vector<std::string> args)
{
    std::string error;
    const auto options = ParseRenderOptions(args, error);
    EXPECT_TRUE(options.has_value()) << error;
    return options.value_or(RenderOptions{});
}

TEST(ToolOptionsTest, DefaultsAreTheZeroFrequencyClock)
{
    const RenderOptions options = Parse({});
    EXPECT_EQ(options.frames, 300);
    EXPECT_FALSE(options.counterGiven);
    EXPECT_EQ(options.timeStart, 0.0f);
    EXPECT_EQ(options.timeStep, 3.0f);
    EXPECT_EQ(options.hashes, HashMode::None);
    EXPECT_EQ(options.scale, 1);
    EXPECT_EQ(options.kernels, KernelChoice::Auto);
}

TEST(ToolOptionsTest, ValuesAreReadExactly)
{
    const RenderOptions options =
        Parse({"--counter", "0xFFFFFFFFFFFFFFFF:18446744073709551615", "--time-start=-2.5e3", "--time-step",
               "1.1666666", "--frames", "7", "--final", "--scale", "8", "--png", "p.png"});
    EXPECT_EQ(options.counterStart, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(options.counterStep, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(options.timeStart, -2500.0f);
    EXPECT_EQ(options.timeStep, 1.1666666f);
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.hashes, HashMode::FinalFrame);
    EXPECT_EQ(options.scale, 8);
    EXPECT_EQ(Parse({"--kernels", "sse2"}).kernels, KernelChoice::Sse2);
    const RenderOptions poster = Parse({"--poster", "3840x2160", "--png", "p.png", "--iterations", "0x100000", "--depth", "16"});
    EXPECT_EQ(poster.posterWidth, 3840);
    EXPECT_EQ(poster.posterHeight, 2160);
    EXPECT_EQ(poster.iterations, 0x100000);
    EXPECT_EQ(poster.depth, 16);
    EXPECT_EQ(Parse({"--kernels=avx2"}).kernels, KernelChoice::Avx2);
    EXPECT_EQ(Parse({"--counter", "42"}).counterStep, 0u);
}

TEST(ToolOptionsTest, TimesThatRoundToAFiniteFloatAreAccepted)
{
    // strtof flags underflow as a range error, yet these are finite floats.
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1e-40", std::bit_cast<float>(0x000116C2u)},       {"0x116C2p-149", std::bit_cast<float>(0x000116C2u)},
        {"1e-38", std::bit_cast<float>(0x006CE3EEu)},       {"1.1754942e-38", std::bit_cast<float>(0x007FFFFFu)},
        {"1.4e-45", std::bit_cast<float>(0x00000001u)},     {"1e-50", 0.0f},
        {"-1e-50", -0.0f},                                  {"3.4028235e38", std::bit_cast<float>(0x7F7FFFFFu)},
    };
    for (const auto& c : cases) {
        const float value = Parse({"--time-start", c.text}).timeStart;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value)) << c.text;
        // One frame, so that even the largest step leaves the clock finite.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(Parse({"--time-step", c.text, "--frames", "1"}).timeStep),
                  std::bit_cast<std::uint32_t>(c.value))
            << c.text;
    }
}

TEST(ToolOptionsTest, BadValuesNameTheOption)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "0"},          {"--frames", "12x"},          {"--frames"},
        {"--counter", "-1"},        {"--counter", "0x"},          {"--counter", "1:"},
        {"--counter", "0x1g"},      {"--counter", "18446744073709551616"},
        {"--time-step", "fast"},    {"--time-step", "nan"},       {"--time-start", " 1"},
        {"--time-start", "3.5e38"}, {"--time-step", "-1e39"},     {"--time-step", "inf"},
        {"--scale", "9"},           {"--scale", "0"},             {"--bogus"},
        {"--hashes", "--final"},    {"--hashes=yes"},             {"--kernels", "mmx"},
        {"--kernels", "AVX2"},      {"--poster", "+5x5"},         {"--poster", "5x5"},
        {"--iterations", "999"},    {"--depth", "32"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(args, error).has_value()) << args[0];
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

}  // namespace
