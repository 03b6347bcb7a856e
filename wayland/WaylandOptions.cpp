// Option parsing for the Wayland program; no libwayland here, so it is
// testable alone.
#include "WaylandOptions.h"

#include <functional>
#include <string_view>

#include "Numbers.h"

namespace {

constexpr std::uint64_t MaxGraceSeconds = 3600;

struct Option {
    const char* name;
    const char* value;     // nullptr for a flag
    const char* expected;  // what a bad value is not
    const char* help;      // lines after the first are indented under it
    std::function<bool(WaylandOptions&, const std::string&)> apply;
};

const std::vector<Option>& Options()
{
    static const std::vector<Option> table = {
        {"--background", nullptr, nullptr,
         "a live wallpaper: the background layer of every output,\n"
         "no input, ending on SIGTERM or SIGINT (default: the\n"
         "saver, on the overlay layer, ending with exit code 0 on\n"
         "a key, a button or a pointer movement)",
         [](WaylandOptions& o, const std::string&) { return o.background = true; }},
        {"--delay", "USECS", "a number of microseconds",
         "pause between frames in microseconds (default 33333;\n"
         "0: every frame the compositor asks for)",
         [](WaylandOptions& o, const std::string& v) { return ParseDelayMicroseconds(v, o.delayMicroseconds); }},
        {"--counter", "START[:STEP]", "START[:STEP], unsigned 64-bit decimal or 0x hex",
         "for reproducing a run: seed the attractors from the\n"
         "counter values START, START+STEP, ... instead of the\n"
         "processor's, as sinecloud-render does",
         [](WaylandOptions& o, const std::string& v) {
             o.counterGiven = true;
             return ParseCounterSequence(v, o.counterStart, o.counterStep);
         }},
        {"--client-scaling", nullptr, nullptr,
         "enlarge the picture here by repeating pixels even where\n"
         "the compositor could scale it (wp_viewporter): sharp\n"
         "pixels where its scaling blurs",
         [](WaylandOptions& o, const std::string&) { return o.clientScaling = true; }},
        {"--lock", nullptr, nullptr,
         "lock the session (ext-session-lock-v1): the picture on\n"
         "every output until the user's password is typed and\n"
         "Enter pressed; ends with exit code 0 once unlocked",
         [](WaylandOptions& o, const std::string&) { return o.lock = true; }},
        {"--grace", "SECONDS", "a whole number of seconds up to 3600",
         "with --lock: for the first SECONDS (default 0) a key, a\n"
         "button or a pointer movement unlocks without the password",
         [](WaylandOptions& o, const std::string& v) {
             std::uint64_t seconds = 0;
             if (v.empty() || v[0] < '0' || v[0] > '9' || v.starts_with("0x") || !ParseUnsigned64(v, seconds) ||
                 seconds > MaxGraceSeconds)
                 return false;
             o.graceSeconds = static_cast<long>(seconds);
             return true;
         }},
        {"--help", nullptr, nullptr, "print this text and exit",
         [](WaylandOptions& o, const std::string&) { return o.help = true; }},
    };
    return table;
}

// "--name", "-name", and "-h" for "--help".
const Option* Find(const std::string& text)
{
    const std::string_view name(text);
    for (const Option& option : Options()) {
        const std::string_view full(option.name);
        if (name == full || name == full.substr(1) || (name == "-h" && full == "--help"))
            return &option;
    }
    return nullptr;
}

}  // namespace

std::optional<WaylandOptions> ParseWaylandOptions(const std::vector<std::string>& args, std::string& error)
{
    WaylandOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option* option = Find(args[i]);
        if (option == nullptr) {
            error = args[i] + ": unknown option (see --help)";
            return std::nullopt;
        }
        if (option->value == nullptr) {
            option->apply(options, {});
            continue;
        }
        if (i + 1 >= args.size()) {
            error = std::string(option->name) + ": missing value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (!option->apply(options, value)) {
            error = std::string(option->name) + ": '" + value + "' is not " + option->expected;
            return std::nullopt;
        }
    }
    if (options.lock && options.background) {
        error = "--lock and --background: only one of them";
        return std::nullopt;
    }
    if (options.graceSeconds > 0 && !options.lock) {
        error = "--grace: only with --lock";
        return std::nullopt;
    }
    return options;
}

std::string WaylandUsage()
{
    constexpr std::size_t Width = 80;
    std::string text = "usage: sinecloud-wayland";
    std::size_t lineStart = 0;
    for (const Option& option : Options()) {
        const std::string item = std::string(" [") + option.name + (option.value ? std::string(" ") + option.value : "") + "]";
        if (text.size() - lineStart + item.size() > Width) {
            lineStart = text.size() + 1;
            text += "\n                        ";
        }
        text += item;
    }
    text += "\n\nChaotic sine attractors as a turning cloud of fading points, on every output\n"
            "of a Wayland compositor with layer-shell (sway, Hyprland, river, KDE Plasma),\n"
            "or with --lock as its lock screen (ext-session-lock-v1).\n";
    constexpr std::size_t Column = 22;
    const std::string indent(Column, ' ');
    for (const Option& option : Options()) {
        std::string head = std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : "");
        text += head.size() < Column ? head + std::string(Column - head.size(), ' ') : head + "\n" + indent;
        for (const char* c = option.help; *c != '\0'; ++c)
            text += *c == '\n' ? "\n" + indent : std::string(1, *c);
        text += "\n";
    }
    return text;
}

std::vector<std::string> WaylandOptionNames()
{
    std::vector<std::string> names;
    for (const Option& option : Options())
        names.emplace_back(option.name);
    return names;
}
