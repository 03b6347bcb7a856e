// Command line of the X11 program, in the XScreenSaver hacks' style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class WindowMode { Own, Root, Given };

struct HackOptions {
    WindowMode mode = WindowMode::Own;
    std::uint64_t windowId = 0;
    long delayMicroseconds = 33333;
    bool showFps = false;
    bool counterGiven = false;
    std::uint64_t counterStart = 0;
    std::uint64_t counterStep = 0;
    bool help = false;
};

// Parses argv[1..]; a double dash works like a single one, and -h like -help. On bad input
// returns nothing and sets error to one line naming the option.
std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& args, std::string& error);

// A window id in hex ("0x...") or decimal, as XScreenSaver passes it.
bool ParseWindowId(std::string_view text, std::uint64_t& id);

// The -help text, a line for every option.
std::string HackUsage();
