// Option parsing for the Wayland program; no libwayland here, so it is
// testable alone.
#include "WaylandOptions.h"

#include "CommonOptions.h"

namespace {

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
         o.compositorScaling = false;
         return true;
     }},
    {"help", nullptr, "print this text and exit", nullptr,
     [](WaylandOptions& o, std::string_view) { return o.help = true; }},
};

const OptionStyle Style = {"sinecloud-wayland",
                           "Chaotic sine attractors as a turning cloud of fading points, on every output\n"
                           "of a Wayland compositor with layer-shell (sway, KDE Plasma, labwc, phoc).\n",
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
    return options;
}

std::string WaylandUsage() { return OptionUsage<WaylandOptions>(Options, Style); }

std::vector<std::string> WaylandOptionNames()
{
    std::vector<std::string> names;
    for (const Option<WaylandOptions>& option : Options)
        names.push_back(std::string(Style.dashes) + option.name);
    return names;
}
