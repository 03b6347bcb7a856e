// The Wayland program's options, and the usage text made from their table.
#include <gtest/gtest.h>

#include "WaylandOptions.h"

namespace {

TEST(WaylandOptionsTest, ModesDelayCounterAndDashes)
{
    struct Case {
        std::vector<std::string> args;
        bool background, compositorScaling;
        long delay;
        bool counter;
        std::uint64_t start, step;
    };
    const Case cases[] = {
        {{}, false, false, 33333, false, 0, 0},
        {{"--background"}, true, false, 33333, false, 0, 0},
        {{"-background", "-delay", "0"}, true, false, 0, false, 0, 0},
        {{"--compositor-scaling", "--delay", "100000000"}, false, true, 100000000, false, 0, 0},
        {{"--compositor-scaling", "--client-scaling"}, false, false, 33333, false, 0, 0},
        {{"--counter", "0x12345678:1000003", "--background"}, true, false, 33333, true, 0x12345678, 1000003},
        {{"-counter", "18446744073709551615"}, false, false, 33333, true, 18446744073709551615u, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = ParseWaylandOptions(c.args, error);
        ASSERT_TRUE(options.has_value()) << error;
        EXPECT_EQ(options->background, c.background);
        EXPECT_EQ(options->compositorScaling, c.compositorScaling);
        EXPECT_EQ(options->delayMicroseconds, c.delay);
        EXPECT_EQ(options->counterGiven, c.counter);
        EXPECT_EQ(options->counterStart, c.start);
        EXPECT_EQ(options->counterStep, c.step);
        EXPECT_FALSE(options->help);
    }
    std::string error;
    EXPECT_TRUE(ParseWaylandOptions({"-h"}, error)->help);
    // The lock and its grace.
    const std::pair<std::vector<std::string>, long> locks[] = {
        {{"--lock"}, 0}, {{"--lock", "--grace", "5"}, 5}, {{"-grace", "3600", "-lock"}, 3600}, {{"--grace", "0", "--lock"}, 0}};
    for (const auto& [args, grace] : locks) {
        const auto options = ParseWaylandOptions(args, error);
        ASSERT_TRUE(options.has_value()) << error;
        EXPECT_TRUE(options->lock);
        EXPECT_EQ(options->graceSeconds, grace);
    }
    EXPECT_FALSE(ParseWaylandOptions({}, error)->lock);
    EXPECT_TRUE(ParseWaylandOptions({"--delay", "5", "--help"}, error)->help);
}

TEST(WaylandOptionsTest, BadOptionsNameThemselves)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "--bogus: unknown option (see --help)"},
        {{"---background"}, "---background: unknown option (see --help)"},
        {{"background"}, "background: unknown option (see --help)"},
        {{"--delay"}, "--delay: missing value"},
        {{"--delay", "100000001"}, "--delay: '100000001' is not a whole number of microseconds from 0 to 100000000"},
        {{"--delay", "999999999"}, "--delay: '999999999' is not a whole number of microseconds from 0 to 100000000"},
        {{"--delay", "-1"}, "--delay: '-1' is not a whole number of microseconds from 0 to 100000000"},
        {{"-delay", "0x10"}, "--delay: '0x10' is not a whole number of microseconds from 0 to 100000000"},
        {{"--delay", std::string(100000, '9')},
         "--delay: '" + std::string(60, '9') +
             "... (100000 bytes)' is not a whole number of microseconds from 0 to 100000000"},
        {{"--counter", "1:"}, "--counter: '1:' is not START[:STEP], unsigned 64-bit decimal or 0x hex"},
        {{"--lock", "--grace", "3601"}, "--grace: '3601' is not a whole number of seconds up to 3600"},
        {{"--lock", "--grace", "0x5"}, "--grace: '0x5' is not a whole number of seconds up to 3600"},
        {{"--lock", "--grace", "-1"}, "--grace: '-1' is not a whole number of seconds up to 3600"},
        {{"--grace", "5"}, "--grace: only with --lock"},
        {{"--lock", "--background"}, "--lock and --background: only one of them"},
        {{"--counter", "18446744073709551616"},
         "--counter: '18446744073709551616' is not START[:STEP], unsigned 64-bit decimal or 0x hex"},
    };
    for (const auto& [args, message] : cases) {
        std::string error;
        EXPECT_FALSE(ParseWaylandOptions(args, error).has_value()) << args[0];
        EXPECT_EQ(error, message);
    }
}

// Every option of the table has its line in the usage text, within 80
// columns, and with its value's name where it takes one.
TEST(WaylandOptionsTest, UsageListsEveryOption)
{
    const std::string usage = WaylandUsage();
    const auto names = WaylandOptionNames();
    for (const std::string& name : names) {
        // A long name has its text on the lines below.
        const bool listed = usage.find("\n  " + name + " ") != std::string::npos ||
                            usage.find("\n  " + name + "\n") != std::string::npos;
        EXPECT_TRUE(listed) << name;
        EXPECT_NE(usage.find("[" + name), std::string::npos) << name;
    }
    EXPECT_NE(usage.find("[--delay USECS]"), std::string::npos);
    EXPECT_NE(usage.find("[--counter START[:STEP]]"), std::string::npos);
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
