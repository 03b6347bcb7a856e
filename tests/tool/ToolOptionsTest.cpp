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
    EXPECT_EQ(Parse({"--kernels", "sse2"}).kernels, sinecloud::KernelChoice::Sse2);
    const RenderOptions poster = Parse({"--poster", "3840x2160", "--png", "p.png", "--iterations", "0x100000", "--depth", "16"});
    EXPECT_EQ(poster.posterWidth, 3840);
    EXPECT_EQ(poster.posterHeight, 2160);
    EXPECT_EQ(poster.iterations, 0x100000);
    EXPECT_EQ(poster.depth, 16);
    EXPECT_EQ(Parse({"--kernels=avx2"}).kernels, sinecloud::KernelChoice::Avx2);
    EXPECT_EQ(Parse({"--counter", "42"}).counterStep, 0u);
}

TEST(ToolOptionsTest, TimesThatRoundToAFiniteFloatAreAccepted)
{
    // strtof flags underflow as a range error, yet these are finite floats.
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1e-40", std::bit_cast<float>(0x000116C2u)},       {".0001e-36", std::bit_cast<float>(0x000116C2u)},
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
        // Decimal only, as the help says.
        {"--time-step", "0x1p1"},   {"--time-start", "0x116C2p-149"}, {"--time-step", "Infinity"},
        {"--frames", "+5"},         {"--frames", "0x10"},         {"--frames", "1e12"},
        {"--frames", "100000001"},  {"--scale", "+2"},            {"--poster", "0x10x5"},
        {"--time-start", "3.5e38"}, {"--time-step", "-1e39"},     {"--time-step", "inf"},
        {"--scale", "9"},           {"--scale", "0"},             {"--bogus"},
        {"--hashes", "--final"},    {"--hashes=yes"},             {"--kernels", "mmx"},
        {"--kernels", "AVX2"},      {"--poster", "+5x5"},         {"--poster", "5x5"},
        {"--iterations", "999"},    {"--depth", "32"},
        // Options the run asked for would not use.
        {"--depth", "16"},          {"--iterations", "5000", "--png", "p.png"},
        {"--frames", "3", "--poster", "8x8", "--png", "p.png"},
        {"--scale", "2", "--poster", "8x8", "--png", "p.png"},
        {"--scale", "2", "--raw", "r.raw"},
        // A clock that leaves the finite floats within the frames.
        {"--time-start", "3e38", "--time-step", "1e38", "--frames", "2"},
        {"--time-step=3.4e38", "--frames", "2"},
        {"--time-step", "-3.4e37", "--frames", "11"},
        {"--time-step", "2e36"},  // the default 300 frames are too many
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(args, error).has_value()) << args[0];
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

TEST(ToolOptionsTest, OptionsDoSomethingInTheRunAsked)
{
    EXPECT_EQ(Parse({"--poster", "8x8", "--png", "p.png", "--final"}).hashes, HashMode::FinalFrame);
    EXPECT_EQ(Parse({"--scale", "2", "--video", "v.mp4"}).scale, 2);
    // The clock stays finite: one frame of the largest step, a step too
    // small to move a huge start, and many small steps.
    EXPECT_EQ(Parse({"--time-step", "3.4e38", "--frames", "1"}).timeStep, 3.4e38f);
    EXPECT_EQ(Parse({"--time-start", "3.4e38", "--time-step", "1e30"}).timeStart, 3.4e38f);
    EXPECT_EQ(Parse({"--time-step", "3.4e37", "--frames", "9"}).frames, 9);
    EXPECT_EQ(Parse({"--time-step", "3", "--frames", "100000000"}).frames, 100000000);
}

// A build without libpng or FFmpeg (the Windows one) neither lists nor
// takes what it cannot write; one with both lists everything.
TEST(ToolOptionsTest, HelpAndOptionsFollowTheBuild)
{
    const BuildFeatures bare{false, false};
    const std::string help = RenderUsage(bare);
    for (const char* option : {"--png", "--scale", "--video", "--poster", "--iterations", "--depth"}) {
        EXPECT_EQ(help.find(option), std::string::npos) << option << " in:\n" << help;
        EXPECT_NE(RenderUsage().find(option), std::string::npos) << option;
    }
    for (const char* option : {"--frames", "--raw", "--hashes", "--final", "--kernels", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(RenderUsage(BuildFeatures{false, true}).find("--poster"), std::string::npos);
    EXPECT_NE(RenderUsage(BuildFeatures{false, true}).find("--scale K"), std::string::npos);

    const std::vector<std::vector<std::string>> refused = {
        {"--png", "p.png"}, {"--video", "v.mp4"}, {"--poster", "8x8"}, {"--scale", "2", "--raw", "r.raw"}};
    for (const auto& args : refused) {
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(args, error, bare).has_value()) << args[0];
        EXPECT_EQ(error.rfind(args[0] + ": this build has no ", 0), 0u) << error;
    }
    std::string error;
    EXPECT_TRUE(ParseRenderOptions({"--raw", "r.raw", "--final"}, error, bare).has_value()) << error;
}

}  // namespace
