// The X11 program's options, XScreenSaver style.
#include <gtest/gtest.h>

#include "HackOptions.h"

namespace {

// Each row pairs a command line with the whole result expected, so an option that disturbs
// another's field fails here too. The defaults are the program's own window and 33333
// microseconds, about 30 frames a second. The last two rows give the same window id, as 0x1e00007
// and as 31457287.
TEST(HackOptionsTest, ModesDelayAndDoubleDashes)
{
    struct Case {
        std::vector<std::string> args;
        WindowMode mode;
        std::uint64_t id;
        long delay;
        bool fps;
    };
    const Case cases[] = {
        {{}, WindowMode::Own, 0, 33333, false},
        {{"-window"}, WindowMode::Own, 0, 33333, false},
        {{"-root", "-delay", "0"}, WindowMode::Root, 0, 0, false},
        {{"--root", "--fps"}, WindowMode::Root, 0, 33333, true},
        {{"-window-id", "0x1e00007"}, WindowMode::Given, 0x1e00007, 33333, false},
        {{"--window-id", "31457287", "-delay", "10000"}, WindowMode::Given, 31457287, 10000, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = ParseHackOptions(c.args, error);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(options.has_value()) << error;
        EXPECT_EQ(options->mode, c.mode);
        EXPECT_EQ(options->windowId, c.id);
        EXPECT_EQ(options->delayMicroseconds, c.delay);
        EXPECT_EQ(options->showFps, c.fps);
    }
}

TEST(HackOptionsTest, CounterReproducesARun)
{
    std::string error;
    const auto options = ParseHackOptions({"--counter", "0x12345678:1000003", "-root"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_TRUE(options->counterGiven);
    // The start is written in hexadecimal and the step in decimal, so both notations are covered
    // on either side of the colon.
    EXPECT_EQ(options->counterStart, 0x12345678u);
    EXPECT_EQ(options->counterStep, 1000003u);
    EXPECT_FALSE(ParseHackOptions({}, error)->counterGiven);
}

TEST(HackOptionsTest, BadOptionsNameThemselves)
{
    // A value can fail by form, by range or by being absent. Hexadecimal is refused for -delay but
    // accepted for -window-id, where 0x20000000 fails because X resource ids fit in 29 bits.
    const std::vector<std::vector<std::string>> cases = {
        {"-delay", "abc"}, {"-delay", "-5"}, {"-delay", "12ms"}, {"-delay"},
        {"-delay", "0x10"}, {"-delay", "100000001"}, {"-delay", "+5"},
        {"-window-id", "xyz"}, {"-window-id", "0x"}, {"-window-id", "0"}, {"-window-id"},
        {"-window-id", "0x20000000"}, {"-counter", "-1"}, {"-counter", "1:"}, {"-counter"},
        {"-bogus"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseHackOptions(args, error).has_value()) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
}

// -help and -h print the usage, which has a line for every option.
TEST(HackOptionsTest, HelpListsEveryOption)
{
    std::string error;
    EXPECT_TRUE(ParseHackOptions({"-h"}, error)->help);
    EXPECT_TRUE(ParseHackOptions({"-root", "--help"}, error)->help);
    EXPECT_FALSE(ParseHackOptions({"-root"}, error)->help);
    // The leading newline and two spaces tie each match to the start of a usage line, and the
    // space after "-window" keeps "-window-id" from satisfying it.
    const std::string usage = HackUsage();
    for (const char* head :
         {"-window ", "-root ", "-window-id ID ", "-delay USECS ", "-fps ", "-counter START[:STEP]\n", "-help "})
        EXPECT_NE(usage.find(std::string("\n  ") + head), std::string::npos) << head << " in:\n" << usage;
}

}  // namespace
