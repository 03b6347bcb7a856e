// Strict parsing of the render tool's options: every value is checked in
// full, so a typo is an error rather than a silently different picture.
#include "Options.h"

#include "Numbers.h"
#include "Poster.h"
#include "Video.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

const char* const RenderUsage =
    "usage: sinecloud-render [--frames N] [--counter START[:STEP]] [--time-start T] [--time-step S]\n"
    "                        [--init-frame FILE] [--hashes | --final] [--png FILE] [--scale K] [--raw FILE]\n"
    "                        [--video FILE]\n"
    "                        [--kernels auto|sse2|avx2] [--poster WxH [--iterations N] [--depth 8|16]]\n"
    "\n"
    "Renders sinecloud frames headlessly.\n"
    "  --frames N             frames to render (N >= 1, default 300)\n"
    "  --counter START[:STEP] time-stamp counter values START, START+STEP, ... (default: the processor's)\n"
    "  --time-start T         first clock value before the first step, in 1/70 s (default 0)\n"
    "  --time-step S          clock step before every frame (default 3)\n"
    "  --init-frame FILE      start from these 307200 bytes instead of black\n"
    "  --hashes               print frame number, caption and FNV-1a 64 hash after every frame\n"
    "  --final                the same line for the last frame only\n"
    "  --png FILE             write the last frame as an RGB PNG\n"
    "  --scale K              enlarge the PNG K times (1 to 8, default 1)\n"
    "  --raw FILE             write the last frame's 307200 bytes\n"
    "  --video FILE           every frame as a video at 30 frames a second, enlarged by --scale:\n"
    "                         H.264 in MP4 (.mp4), VP9 in WebM (.webm) or animated WebP (.webp)\n"
    "  --kernels SET          the fast forms' instruction set: auto (default, the best this\n"
    "                         processor runs), sse2 or avx2; the frames are the same\n"
    "  --poster WxH           with --png: a density poster of the first attractor the run\n"
    "                         shows, at this size (1 to 16384 a side)\n"
    "  --iterations N         the poster's orbit length (default 10000000)\n"
    "  --depth 8|16           the poster's bits a channel (default 8)\n"
    "  --help                 show this text\n";

namespace {

bool ParseInt(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// The nearest single-precision value of a finite decimal in C notation.
// strtof reports ERANGE for underflow too, yet a subnormal or a zero is
// still the nearest float; only an overflow (an infinity) is refused.
bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return (errno == 0 || errno == ERANGE) && *end == '\0' && std::isfinite(value);
}

}  // namespace

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions options;
    bool hashesGiven = false;
    bool finalGiven = false;
    struct Valued {
        const char* expected;
        std::function<bool(const std::string&)> parse;
    };
    const std::map<std::string, Valued> valued = {
        {"--frames", {"a whole number from 1 to 100000000", [&](const std::string& v) { return ParseInt(v, 1, 100000000, options.frames); }}},
        {"--counter",
         {"START[:STEP], unsigned 64-bit decimal or 0x hex",
          [&](const std::string& v) {
             options.counterGiven = true;
             return ParseCounterSequence(v, options.counterStart, options.counterStep);
          }}},
        {"--time-start", {"a finite decimal number", [&](const std::string& v) { return ParseFloat(v, options.timeStart); }}},
        {"--time-step", {"a finite decimal number", [&](const std::string& v) { return ParseFloat(v, options.timeStep); }}},
        {"--init-frame", {"a file name", [&](const std::string& v) { options.initFrame = v; return !v.empty(); }}},
        {"--png", {"a file name", [&](const std::string& v) { options.png = v; return !v.empty(); }}},
        {"--scale", {"a whole number from 1 to 8", [&](const std::string& v) { return ParseInt(v, 1, 8, options.scale); }}},
        {"--raw", {"a file name", [&](const std::string& v) { options.raw = v; return !v.empty(); }}},
        {"--video",
         {"a file name ending in .mp4, .webm or .webp",
          [&](const std::string& v) {
              VideoFormat format;
              options.video = v;
              return VideoFormatOf(v, format);
          }}},
        {"--poster",
         {"WIDTHxHEIGHT, each 1 to 16384",
          [&](const std::string& v) {
              const auto x = v.find('x');
              return x != std::string::npos && ParseInt(v.substr(0, x), 1, 16384, options.posterWidth) &&
                     ParseInt(v.substr(x + 1), 1, 16384, options.posterHeight) && v[0] != '+' && v[x + 1] != '+';
          }}},
        {"--iterations",
         {"a whole number from 1000 to 10000000000",
          [&](const std::string& v) {
              std::uint64_t n = 0;
              if (!ParseUnsigned64(v, n) || n < 1000 || n > static_cast<std::uint64_t>(MostPosterIterations))
                  return false;
              options.iterations = static_cast<std::int64_t>(n);
              return true;
          }}},
        {"--depth", {"8 or 16", [&](const std::string& v) { return (v == "8" || v == "16") && ParseInt(v, 8, 16, options.depth); }}},
        {"--kernels",
         {"auto, sse2 or avx2",
          [&](const std::string& v) {
              return KernelChoiceNamed(v.c_str(), options.kernels);
          }}},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--hashes" || name == "--final") {
            if (value) {
                error = name + ": takes no value";
                return std::nullopt;
            }
            (name == "--hashes" ? hashesGiven : finalGiven) = true;
            continue;
        }
        const auto found = valued.find(name);
        if (found == valued.end()) {
            error = name + ": unknown option (see --help)";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = name + ": missing value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!found->second.parse(*value)) {
            error = name + ": expected " + found->second.expected + ", got '" + *value + "'";
            return std::nullopt;
        }
    }
    if (hashesGiven && finalGiven) {
        error = "--hashes and --final: choose one";
        return std::nullopt;
    }
    options.hashes = hashesGiven ? HashMode::EveryFrame : finalGiven ? HashMode::FinalFrame : HashMode::None;
    if (options.posterWidth != 0 && (options.png.empty() || !options.raw.empty() || !options.video.empty())) {
        error = "--poster: needs --png FILE and draws no --raw frame or --video";
        return std::nullopt;
    }
    return options;
}
