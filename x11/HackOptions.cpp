// Option parsing for the X11 program; no Xlib here, so it is testable alone.
#include "HackOptions.h"

#include <functional>
#include <map>

#include "Numbers.h"

const char* const HackUsage =
    "usage: sinecloud [-window | -root | -window-id ID] [-delay USECS] [-fps] [-counter START[:STEP]]\n"
    "\n"
    "Chaotic sine attractors as a turning cloud of fading points.\n"
    "  -window         draw in a window of its own (default); in it, q or Escape quits,\n"
    "                  s saves the frame as sinecloud-SEED-FRAME.png with its recipe\n"
    "                  (and prints the sinecloud-render command that redraws it),\n"
    "                  n ends the attractor and starts the search for the next\n"
    "  -root           draw on $XSCREENSAVER_WINDOW, or on the root window\n"
    "  -window-id ID   draw on this window (hex 0x... or decimal)\n"
    "  -delay USECS    pause between frames in microseconds (default 33333; 0: as fast as it can)\n"
    "  -fps            show the frame rate and the share of a core in use\n"
    "  -counter START[:STEP]\n"
    "                  for reproducing a run: seed the attractors from the counter values\n"
    "                  START, START+STEP, ... instead of the processor's, as sinecloud-render does\n";

bool ParseWindowId(const std::string& text, std::uint64_t& id)
{
    std::uint64_t parsed = 0;
    // X resource ids have 29 bits; anything longer is not a window.
    if (!ParseUnsigned64(text, parsed) || parsed == 0 || parsed > 0x1FFFFFFFull)
        return false;
    id = parsed;
    return true;
}

std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& args, std::string& error)
{
    HackOptions options;
    struct Valued {
        const char* expected;
        std::function<bool(const std::string&)> parse;
    };
    const std::map<std::string, std::function<void()>> flags = {
        {"-window", [&] { options.mode = WindowMode::Own; }},
        {"-root", [&] { options.mode = WindowMode::Root; }},
        {"-fps", [&] { options.showFps = true; }},
        {"-help", [&] { options.help = true; }},
        {"-h", [&] { options.help = true; }},
    };
    const std::map<std::string, Valued> valued = {
        {"-window-id",
         {"a window id (hex 0x... or decimal)",
          [&](const std::string& v) {
              options.mode = WindowMode::Given;
              return ParseWindowId(v, options.windowId);
          }}},
        {"-delay",
         {"a number of microseconds",
          [&](const std::string& v) { return ParseDelayMicroseconds(v, options.delayMicroseconds); }}},
        {"-counter",
         {"START[:STEP], unsigned 64-bit decimal or 0x hex",
          [&](const std::string& v) {
              options.counterGiven = true;
              return ParseCounterSequence(v, options.counterStart, options.counterStep);
          }}},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name.rfind("--", 0) == 0)
            name.erase(0, 1);
        if (const auto flag = flags.find(name); flag != flags.end()) {
            flag->second();
            continue;
        }
        const auto found = valued.find(name);
        if (found == valued.end()) {
            error = args[i] + ": unknown option (see -help)";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = name + ": missing value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (!found->second.parse(value)) {
            error = name + ": '" + value + "' is not " + found->second.expected;
            return std::nullopt;
        }
    }
    return options;
}
