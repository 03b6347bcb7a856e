// Command line of the Wayland program, GNU style; one table gives both the
// parsing and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WaylandOptions {
    bool background = false;
    bool compositorScaling = false;
    long delayMicroseconds = 33333;
    bool counterGiven = false;
    std::uint64_t counterStart = 0;
    std::uint64_t counterStep = 0;
    bool lock = false;
    long graceSeconds = 0;
    bool help = false;
};

// Parses argv[1..]; a single dash works like a double one. On bad input
// returns nothing and sets error to one line naming the option.
std::optional<WaylandOptions> ParseWaylandOptions(const std::vector<std::string>& args, std::string& error);

// The --help text, one entry for every option of the table.
std::string WaylandUsage();

// The options' names, for the tests of the usage text and the manual page.
std::vector<std::string> WaylandOptionNames();
