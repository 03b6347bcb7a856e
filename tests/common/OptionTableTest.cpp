// The option table's reading of a command line, in each program's style,
// its messages, and the usage text it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonOptions.h"
#include "OptionTable.h"

namespace {

// Builds a small option table over a settings struct and reads argument lists through it in two
// styles, one per kind of program. Each row's reader writes into the settings and returns whether
// it took the value; the parser turns a false into a message naming the option. Further tests pin
// down how echoed words are cut and escaped, and how the usage text is laid out. A feature mask
// decides which rows a build accepts and lists.
struct Settings {
    bool quiet = false;
    std::string name;
    long delayMicroseconds = 33333;
    bool counterGiven = false;
    std::uint64_t counterStart = 0, counterStep = 0;
    int frames = 300;
};

// Each bit's position is its index in FeatureNames: Sound is bit 0 and Light bit 1, which is how a
// message comes to say "sound or light".
constexpr unsigned Sound = 1, Light = 2;
constexpr const char* FeatureNames[] = {"sound", "light"};

// A null second field marks an option without a value. Rows with a null reader, such as loud and
// help, are accepted and change no setting; the caller learns of them from the set of given names.
// A row with two feature bits needs just one of them.
const Option<Settings> Table[] = {
    {"quiet", nullptr, "say nothing", nullptr, [](Settings& s, std::string_view) { return s.quiet = true; }},
    {"name", "TEXT", "a name,\nnot empty", "a name",
     [](Settings& s, std::string_view v) {
         // Stored before the check, so a refused empty name still replaces the old one.
         s.name = v;
         return !v.empty();
     }},
    DelayOption<Settings>("pause"),
    CounterOption<Settings>("counter values"),
    FramesOption<Settings>("frames"),
    {"loud", nullptr, "make a noise", nullptr, nullptr, Sound},
    {"glow", "LEVEL", "glow this much", "a level", [](Settings&, std::string_view v) { return v == "high"; },
     Sound | Light},
    {"help", nullptr, "this text", nullptr, nullptr},
};

// The X11 program's spelling, and the render tool's.
const OptionStyle Single = {"single", "One dash.\n", "-", true, false, 16, FeatureNames};
// As the cases below show, Single takes one dash or two but no "=", while Double insists on two
// dashes, takes "=" and reads -h as help. The 20 is the column where the help text starts in the
// usage.
const OptionStyle Double = {"double", "Two dashes.\n", "--", false, true, 20, FeatureNames};

// Folds the verdict and the message into one string, so a single comparison checks both. The
// default mask has every feature bit set.
std::string Read(const OptionStyle& style, std::vector<std::string> args, Settings& settings, unsigned features = ~0u,
                 std::set<std::string>* given = nullptr)
{
    std::string error;
    if (!ParseOptions<Settings>(Table, style, args, settings, error, features, given))
        return error;
    return "ok";
}

TEST(OptionTableTest, EachStyleReadsItsSpellings)
{
    Settings s;
    EXPECT_EQ(Read(Single, {"-quiet", "--name", "a b", "-delay", "0", "--counter", "0x10:3", "-frames", "7"}, s), "ok");
    EXPECT_TRUE(s.quiet);
    EXPECT_EQ(s.name, "a b");
    EXPECT_EQ(s.delayMicroseconds, 0);
    EXPECT_TRUE(s.counterGiven);
    EXPECT_EQ(s.counterStart, 16u);
    EXPECT_EQ(s.counterStep, 3u);
    EXPECT_EQ(s.frames, 7);

    Settings d;
    std::set<std::string> given;
    // The value is split off at the first "=", so "--name=x=y" gives "x=y".
    EXPECT_EQ(Read(Double, {"--name=x=y", "--frames", "100000000", "--loud", "-h"}, d, ~0u, &given), "ok");
    EXPECT_EQ(d.name, "x=y");
    EXPECT_EQ(d.frames, 100000000);
    // Names are recorded in the table's spelling: -h is entered as --help.
    EXPECT_EQ(given, (std::set<std::string>{"--name", "--frames", "--loud", "--help"}));
    // An empty value after "=" is a value, which this row refuses.
    EXPECT_EQ(Read(Double, {"--name="}, d), "--name: '' is not a name");
}

TEST(OptionTableTest, BadCommandLinesGetOneLineNamingTheOption)
{
    const std::string longWord(100000, 'z');
    // Echoed words keep 60 bytes and then state their full length. For an unknown option the
    // dashes count too, which leaves 58 of the z's and a total of 100002.
    const std::string cut = std::string(60, 'z') + "... (100000 bytes)";
    const struct {
        const OptionStyle& style;
        std::vector<std::string> args;
        unsigned features;
        std::string message;
    } cases[] = {
        {Single, {"-bogus"}, ~0u, "-bogus: unknown option (see -help)"},
        {Single, {"---quiet"}, ~0u, "---quiet: unknown option (see -help)"},
        {Single, {"quiet"}, ~0u, "quiet: unknown option (see -help)"},
        {Single, {"-name=x"}, ~0u, "-name=x: unknown option (see -help)"},
        {Double, {"-quiet"}, ~0u, "-quiet: unknown option (see --help)"},
        {Double, {"--"}, ~0u, "--: unknown option (see --help)"},
        {Double,
         {"--" + longWord},
         ~0u,
         "--" + std::string(58, 'z') + "... (100002 bytes)" + ": unknown option (see --help)"},
        {Single, {"-name"}, ~0u, "-name: missing value"},
        {Double, {"--quiet=yes"}, ~0u, "--quiet: takes no value"},
        {Single,
         {"-delay", "999999999"},
         ~0u,
         "-delay: '999999999' is not a whole number of microseconds from 0 to 100000000"},
        {Single,
         {"-delay", longWord},
         ~0u,
         "-delay: '" + cut + "' is not a whole number of microseconds from 0 to 100000000"},
        {Double, {"--counter", "1:"}, ~0u, "--counter: '1:' is not START[:STEP], unsigned 64-bit decimal or 0x hex"},
        {Double, {"--frames=0x10"}, ~0u, "--frames: '0x10' is not a whole number from 1 to 100000000"},
        {Double, {"--glow", "low"}, ~0u, "--glow: 'low' is not a level"},
        // What the build lacks, before its value is looked at.
        {Double, {"--loud"}, Light, "--loud: this build has no sound support"},
        {Double, {"--glow", "high"}, 0, "--glow: this build has no sound or light support"},
        // The first bad word is the one named.
        {Single, {"-frames", "0", "-bogus"}, ~0u, "-frames: '0' is not a whole number from 1 to 100000000"},
    };
    for (const auto& c : cases) {
        Settings s;
        // The label is shortened so that a failure doesn't print the 100000-character word.
        EXPECT_EQ(Read(c.style, c.args, s, c.features), c.message) << c.args[0].substr(0, 20);
    }
    Settings s;
    // Light alone is enough for glow, whose row names both features.
    EXPECT_EQ(Read(Double, {"--glow", "high"}, s, Light), "ok");
}

TEST(OptionTableTest, EchoedWordsAreCutWhole)
{
    // Exactly 60 bytes pass unchanged; the mark appears from 61.
    EXPECT_EQ(Echoed(std::string(60, 'a')), std::string(60, 'a'));
    EXPECT_EQ(Echoed(std::string(61, 'a')), std::string(60, 'a') + "... (61 bytes)");
    // A two-byte character across the cut is left out whole.
    const std::string accented = std::string(59, 'a') + "\xC3\xA9" + "b";
    // The accented character occupies bytes 60 and 61, so the cut moves back to 59. The count is
    // still of the whole word: 59 + 2 + 1 = 62.
    EXPECT_EQ(Echoed(accented), std::string(59, 'a') + "... (62 bytes)");
    // Control characters escaped, a NUL too.
    EXPECT_EQ(Echoed(std::string_view("1\0:2\n\x7F\\", 7)), "1\\x00:2\\x0a\\x7f\\");
    // A word already cut by its caller, with its whole length.
    EXPECT_EQ(Echoed("abc", 1350002), "abc... (1350002 bytes)");
    // The length passed in is the one reported, not the 129 bytes at hand.
    EXPECT_EQ(Echoed(std::string(129, '0'), 1350002), std::string(60, '0') + "... (1350002 bytes)");
}

TEST(OptionTableTest, UsageListsWhatTheBuildHas)
{
    // With Light only, glow is listed because one of its two features is present, and loud is left
    // out because it needs Sound.
    const std::string usage = OptionUsage<Settings>(Table, Double, Light);
    for (const std::string head : {"--quiet", "--name TEXT", "--delay USECS", "--counter START[:STEP]", "--frames N",
                                   "--glow LEVEL", "--help"}) {
        // A space follows a head that fits the column, a newline one that does not. The newline
        // and two spaces in front keep the synopsis from matching.
        EXPECT_TRUE(usage.find("\n  " + head + " ") != std::string::npos ||
                    usage.find("\n  " + head + "\n") != std::string::npos)
            << head << " in:\n"
            << usage;
        EXPECT_NE(usage.find("[" + head + "]"), std::string::npos) << head << " in:\n" << usage;
    }
    EXPECT_EQ(usage.find("--loud"), std::string::npos) << usage;
    EXPECT_EQ(usage.rfind("usage: double [--quiet] [--name TEXT]", 0), 0u) << usage;
    EXPECT_NE(usage.find("\n\nTwo dashes.\n"), std::string::npos) << usage;
    // Help lines after the first under the first; a name too long for the
    // column on a line of its own.
    EXPECT_NE(usage.find("\n  --name TEXT       a name,\n                    not empty\n"), std::string::npos) << usage;
    // This head ends at column 24, past the 20 where help begins, so its help moves to the next
    // line.
    EXPECT_NE(usage.find("\n  --counter START[:STEP]\n                    counter values\n"), std::string::npos)
        << usage;
    std::size_t start = 0, lines = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        // The length is taken without the newline, so 80 visible characters are allowed.
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
        ++lines;
    }
    // Shows that the width check above ran over a real number of lines.
    EXPECT_GT(lines, 10u);
    // The synopsis wraps under the program's name.
    EXPECT_NE(usage.find("\n" + std::string(13, ' ') + " [--frames N]"), std::string::npos) << usage;
    // Without a mask every feature counts as present, and loud is listed again.
    EXPECT_NE(OptionUsage<Settings>(Table, Double).find("--loud"), std::string::npos);
}

}  // namespace
