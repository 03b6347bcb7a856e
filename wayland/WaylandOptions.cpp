// Option parsing for the Wayland program; no libwayland here, so it is
// testable alone.
#include "WaylandOptions.h"

#include "CommonOptions.h"

namespace {

// The grace row's expected text spells this limit out as 3600, so the two must change together.
constexpr std::uint64_t MaxGraceSeconds = 3600;

// Each row gives a name, the name of its value (nullptr for a plain flag), the help text with its
// line breaks set by hand, what a bad value should have been, and the function that stores it.
// That function's result says whether the value was accepted, so a flag row can return its own
// assignment, which yields true.
const Option<WaylandOptions> Options[] = {
    {"background", nullptr,
     "a live wallpaper: the background layer of every output,\n"
     "no input, ending on SIGTERM or SIGINT (default: the\n"
     "saver, on the overlay layer, ending with exit code 0 on\n"
     "a key, a button or a pointer movement)",
     nullptr, [](WaylandOptions& o, std::string_view) { return o.background = true; }},
    DelayOption<WaylandOptions>("pause between frames in microseconds (default 33333;\n"
                                "0: every frame the compositor asks for)"),
    CounterOption<WaylandOptions>("for reproducing a run: seed the attractors from the\n"
                                  "counter values START, START+STEP, ... instead of the\n"
                                  "processor's, as sinecloud-render does"),
    {"compositor-scaling", nullptr,
     "let the compositor enlarge the picture (wp_viewporter)\n"
     "instead of repeating pixels here: less than half the\n"
     "processor time, sharp only where the compositor does\n"
     "not filter what it scales (sway; KWin and labwc blur)",
     nullptr, [](WaylandOptions& o, std::string_view) { return o.compositorScaling = true; }},
    {"client-scaling", nullptr, "repeat pixels here, the default (for older command lines)", nullptr,
     [](WaylandOptions& o, std::string_view) {
         // Returning this assignment as the other flags do would yield false, which means a
         // refused value; hence the separate return.
         o.compositorScaling = false;
         return true;
     }},
    {"lock", nullptr,
     "lock the session (ext-session-lock-v1): the picture on\n"
     "every output until the user's password is typed and\n"
     "Enter pressed; ends with exit code 0 once unlocked",
     nullptr, [](WaylandOptions& o, std::string_view) { return o.lock = true; }},
    {"grace", "SECONDS",
     "with --lock: for the first SECONDS (default 0) a key, a\n"
     "button or a pointer movement unlocks without the password",
     "a whole number of seconds up to 3600",
     [](WaylandOptions& o, std::string_view v) {
         std::uint64_t seconds = 0;
         // Parsed into a local first, so a refused value leaves graceSeconds as it was.
         if (!ParseWholeNumber(v, 0, MaxGraceSeconds, seconds))
             return false;
         o.graceSeconds = static_cast<long>(seconds);
         return true;
     }},
    {"help", nullptr, "print this text and exit", nullptr,
     [](WaylandOptions& o, std::string_view) { return o.help = true; }},
};

// The dashes are also what WaylandOptionNames puts before each name.
const OptionStyle Style = {"sinecloud-wayland",
                           "Chaotic sine attractors as a turning cloud of fading points, on every output\n"
                           "of a Wayland compositor with layer-shell (sway, KDE Plasma, labwc, phoc),\n"
                           "or with --lock as its lock screen (ext-session-lock-v1).\n",
                           "--",
                           true,
                           false,
                           22};

}  // namespace

std::optional<WaylandOptions> ParseWaylandOptions(const std::vector<std::string>& args, std::string& error)
{
    WaylandOptions options;
    if (!ParseOptions<WaylandOptions>(Options, Style, args, options, error))
        return std::nullopt;
    // The pairs are checked once the whole line is read, so the order in which the options were
    // given makes no difference.
    if (options.lock && options.background) {
        error = "--lock and --background: only one of them";
        return std::nullopt;
    }
    // Zero is also the default, so --grace 0 without --lock passes like no --grace at all, while
    // --grace 5 alone is refused.
    if (options.graceSeconds > 0 && !options.lock) {
        error = "--grace: only with --lock";
        return std::nullopt;
    }
    return options;
}

std::string WaylandUsage() { return OptionUsage<WaylandOptions>(Options, Style); }

// Gives the names in table order without their value's name: the grace row becomes --grace, not
// --grace SECONDS.
std::vector<std::string> WaylandOptionNames()
{
    std::vector<std::string> names;
    for (const Option<WaylandOptions>& option : Options)
        names.push_back(std::string(Style.dashes) + option.name);
    return names;
}
