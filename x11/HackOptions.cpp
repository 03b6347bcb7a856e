// Option parsing for the X11 program; no Xlib here, so it is testable alone.
#include "HackOptions.h"

#include "CommonOptions.h"

namespace {

// The window, root and window-id rows all write the same mode field, so whichever is applied last
// decides where the program draws.
const Option<HackOptions> Options[] = {
    {"window", nullptr,
     "draw in a window of its own (default); in it, q or Escape quits,\n"
     "s saves the frame as sinecloud-SEED-FRAME.png with its recipe\n"
     "(and prints the sinecloud-render command that redraws it),\n"
     "n ends the attractor and starts the search for the next",
     nullptr,
     [](HackOptions& o, std::string_view) {
         o.mode = WindowMode::Own;
         return true;
     }},
    {"root", nullptr, "draw on $XSCREENSAVER_WINDOW, or on the root window", nullptr,
     [](HackOptions& o, std::string_view) {
         o.mode = WindowMode::Root;
         return true;
     }},
    {"window-id", "ID", "draw on this window (hex 0x... or decimal)", "a window id (hex 0x... or decimal)",
     [](HackOptions& o, std::string_view v) {
         // The mode is set before the id is known to be good. That does no harm, because
         // ParseHackOptions hands out no options at all when parsing fails.
         o.mode = WindowMode::Given;
         return ParseWindowId(v, o.windowId);
     }},
    DelayOption<HackOptions>("pause between frames in microseconds (default 33333; 0: as fast as it can)"),
    {"fps", nullptr, "show the frame rate and the share of a core in use", nullptr,
     [](HackOptions& o, std::string_view) { return o.showFps = true; }},
    CounterOption<HackOptions>("for reproducing a run: seed the attractors from the counter values\n"
                               "START, START+STEP, ... instead of the processor's, as sinecloud-render does"),
    {"help", nullptr, "print this text and exit", nullptr,
     [](HackOptions& o, std::string_view) { return o.help = true; }},
};

// XScreenSaver passes its hacks single dashes; a double one works too.
const OptionStyle Style = {
    "sinecloud", "Chaotic sine attractors as a turning cloud of fading points.\n", "-", true, false, 17};

}  // namespace

std::string HackUsage() { return OptionUsage<HackOptions>(Options, Style); }

// Zero is refused because X uses it for "no window". The largest id accepted is 0x1FFFFFFF, or
// 536870911 in decimal; 0x20000000 is refused.
bool ParseWindowId(std::string_view text, std::uint64_t& id)
{
    // Parsing into a local leaves the caller's id untouched when the text is refused.
    std::uint64_t parsed = 0;
    // X resource ids have 29 bits; anything longer is not a window.
    if (!ParseUnsigned64(text, parsed) || parsed == 0 || parsed > 0x1FFFFFFFull)
        return false;
    id = parsed;
    return true;
}

std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& args, std::string& error)
{
    // Options not given keep the defaults of the struct: a window of its own and 33333
    // microseconds between frames.
    HackOptions options;
    if (!ParseOptions<HackOptions>(Options, Style, args, options, error))
        return std::nullopt;
    return options;
}
