// Option parsing for the X11 program; no Xlib here, so it is testable alone.
#include "HackOptions.h"

#include <cerrno>
#include <cstdlib>

const char* const HackUsage =
    "usage: sinecloud [-window | -root | -window-id ID] [-delay USECS] [-fps]\n"
    "\n"
    "Chaotic sine attractors as a turning cloud of fading points.\n"
    "  -window         draw in a window of its own (default); q or Escape quits\n"
    "  -root           draw on $XSCREENSAVER_WINDOW, or on the root window\n"
    "  -window-id ID   draw on this window (hex 0x... or decimal)\n"
    "  -delay USECS    pause between frames in microseconds (default 33333; 0: as fast as it can)\n"
    "  -fps            show the frame rate and the share of a core in use\n";

namespace {

bool ParseDelay(const std::string& text, long& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed > 100000000)
        return false;
    value = parsed;
    return true;
}

}  // namespace

bool ParseWindowId(const std::string& text, std::uint64_t& id)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex && text.size() == 2)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // X resource ids have 29 bits; anything longer is not a window.
    if (errno != 0 || *end != '\0' || parsed == 0 || parsed > 0x1FFFFFFFull)
        return false;
    id = parsed;
    return true;
}

std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& args, std::string& error)
{
    HackOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name.rfind("--", 0) == 0)
            name.erase(0, 1);
        const auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = name + ": missing value";
                return nullptr;
            }
            return &args[++i];
        };
        if (name == "-window") {
            options.mode = WindowMode::Own;
        } else if (name == "-root") {
            options.mode = WindowMode::Root;
        } else if (name == "-window-id") {
            const std::string* text = value();
            if (text == nullptr)
                return std::nullopt;
            if (!ParseWindowId(*text, options.windowId)) {
                error = "-window-id: '" + *text + "' is not a window id (hex 0x... or decimal)";
                return std::nullopt;
            }
            options.mode = WindowMode::Given;
        } else if (name == "-delay") {
            const std::string* text = value();
            if (text == nullptr)
                return std::nullopt;
            if (!ParseDelay(*text, options.delayMicroseconds)) {
                error = "-delay: '" + *text + "' is not a number of microseconds";
                return std::nullopt;
            }
        } else if (name == "-fps") {
            options.showFps = true;
        } else if (name == "-help" || name == "-h") {
            options.help = true;
        } else {
            error = args[i] + ": unknown option (see -help)";
            return std::nullopt;
        }
    }
    return options;
}
