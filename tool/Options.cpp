// Strict parsing of the render tool's options: every value is checked in
// full, so a typo is an error rather than a silently different picture.
#include "Options.h"

#include "Numbers.h"
#include "Poster.h"
#include "Video.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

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

// What an option needs of the build.
enum class Needs { Nothing, Png, Video, PngOrVideo };

bool Available(Needs needs, BuildFeatures features)
{
    switch (needs) {
    case Needs::Png: return features.png;
    case Needs::Video: return features.video;
    case Needs::PngOrVideo: return features.png || features.video;
    default: return true;
    }
}

struct Option {
    const char* name;
    const char* value;     // how the help shows the value; nullptr for a flag
    const char* help;      // its lines, after the name
    const char* expected;  // what a bad value is told it should have been
    bool (*parse)(RenderOptions&, const std::string&);
    Needs needs;
};

bool ParsePoster(RenderOptions& o, const std::string& v)
{
    const auto x = v.find('x');
    return x != std::string::npos && ParseInt(v.substr(0, x), 1, 16384, o.posterWidth) &&
           ParseInt(v.substr(x + 1), 1, 16384, o.posterHeight) && v[0] != '+' && v[x + 1] != '+';
}

bool ParseIterations(RenderOptions& o, const std::string& v)
{
    std::uint64_t n = 0;
    if (!ParseUnsigned64(v, n) || n < 1000 || n > static_cast<std::uint64_t>(MostPosterIterations))
        return false;
    o.iterations = static_cast<std::int64_t>(n);
    return true;
}

bool ParseKernels(RenderOptions& o, const std::string& v) { return KernelChoiceNamed(v.c_str(), o.kernels); }

bool ParseName(std::string& name, const std::string& v)
{
    name = v;
    return !v.empty();
}

// In the order the help lists them.
const Option Options[] = {
    {"--frames", "N", "frames to render (N >= 1, default 300)", "a whole number from 1 to 100000000",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, 1, 100000000, o.frames); }, Needs::Nothing},
    {"--counter", "START[:STEP]", "time-stamp counter values START, START+STEP, ... (default: the processor's)",
     "START[:STEP], unsigned 64-bit decimal or 0x hex",
     [](RenderOptions& o, const std::string& v) {
         o.counterGiven = true;
         return ParseCounterSequence(v, o.counterStart, o.counterStep);
     },
     Needs::Nothing},
    {"--time-start", "T", "first clock value before the first step, in 1/70 s (default 0)", "a finite decimal number",
     [](RenderOptions& o, const std::string& v) { return ParseFloat(v, o.timeStart); }, Needs::Nothing},
    {"--time-step", "S", "clock step before every frame (default 3)", "a finite decimal number",
     [](RenderOptions& o, const std::string& v) { return ParseFloat(v, o.timeStep); }, Needs::Nothing},
    {"--init-frame", "FILE", "start from these 307200 bytes instead of black", "a file name",
     [](RenderOptions& o, const std::string& v) { return ParseName(o.initFrame, v); }, Needs::Nothing},
    {"--hashes", nullptr, "print frame number, caption and FNV-1a 64 hash after every frame", nullptr, nullptr,
     Needs::Nothing},
    {"--final", nullptr, "the same line for the last frame only", nullptr, nullptr, Needs::Nothing},
    {"--png", "FILE", "write the last frame as an RGB PNG", "a file name",
     [](RenderOptions& o, const std::string& v) { return ParseName(o.png, v); }, Needs::Png},
    {"--scale", "K", "enlarge the PNG K times (1 to 8, default 1)", "a whole number from 1 to 8",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, 1, 8, o.scale); }, Needs::PngOrVideo},
    {"--raw", "FILE", "write the last frame's 307200 bytes", "a file name",
     [](RenderOptions& o, const std::string& v) { return ParseName(o.raw, v); }, Needs::Nothing},
    {"--video", "FILE",
     "every frame as a video at 30 frames a second, enlarged by --scale:\n"
     "H.264 in MP4 (.mp4), VP9 in WebM (.webm) or animated WebP (.webp)",
     "a file name ending in .mp4, .webm or .webp",
     [](RenderOptions& o, const std::string& v) {
         VideoFormat format;
         o.video = v;
         return VideoFormatOf(v, format);
     },
     Needs::Video},
    {"--kernels", "SET",
     "the fast forms' instruction set: auto (default, the best this\n"
     "processor runs), portable, sse2, avx2, simd128 or neon, where the\n"
     "build and the processor have it; the frames are the same",
     "auto, portable, sse2, avx2, simd128 or neon", ParseKernels, Needs::Nothing},
    {"--poster", "WxH",
     "with --png: a density poster of the first attractor the run\n"
     "shows, at this size (1 to 16384 a side)",
     "WIDTHxHEIGHT, each 1 to 16384", ParsePoster, Needs::Png},
    {"--iterations", "N", "the poster's orbit length (default 10000000)", "a whole number from 1000 to 10000000000",
     ParseIterations, Needs::Png},
    {"--depth", "8|16", "the poster's bits a channel (default 8)", "8 or 16",
     [](RenderOptions& o, const std::string& v) { return (v == "8" || v == "16") && ParseInt(v, 8, 16, o.depth); },
     Needs::Png},
    {"--help", nullptr, "show this text", nullptr, nullptr, Needs::Nothing},
};

// The synopsis, line by line.
struct SynopsisPart {
    const char* text;
    Needs needs;
    bool endsLine;
};
const SynopsisPart Synopsis[] = {
    {"[--frames N]", Needs::Nothing, false},
    {"[--counter START[:STEP]]", Needs::Nothing, false},
    {"[--time-start T]", Needs::Nothing, false},
    {"[--time-step S]", Needs::Nothing, true},
    {"[--init-frame FILE]", Needs::Nothing, false},
    {"[--hashes | --final]", Needs::Nothing, false},
    {"[--png FILE]", Needs::Png, false},
    {"[--scale K]", Needs::PngOrVideo, false},
    {"[--raw FILE]", Needs::Nothing, true},
    {"[--video FILE]", Needs::Video, true},
    {"[--kernels auto|portable|sse2|avx2|simd128|neon]", Needs::Nothing, false},
    {"[--poster WxH [--iterations N] [--depth 8|16]]", Needs::Png, true},
};

const Option* Find(const std::string& name)
{
    for (const Option& option : Options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// The frame at which the clock, stepped as the run steps it, is no longer
// finite; 0 when it stays finite for all the frames.
int ClockOverflowFrame(float start, float step, int frames)
{
    const long double reach = std::fabs(static_cast<long double>(start)) +
                              static_cast<long double>(frames) * std::fabs(static_cast<long double>(step));
    if (reach < FLT_MAX / 2)
        return 0;
    // Each sum rounded to a float, as the run's clock is.
    volatile float clock = start;
    for (int frame = 1; frame <= frames; ++frame) {
        const volatile float next = clock + step;
        if (!std::isfinite(next))
            return frame;
        if (next == clock)
            return 0;  // stuck for good
        clock = next;
    }
    return 0;
}

// Options given that the run asked for would not use.
bool CheckUse(const RenderOptions& options, const std::set<std::string>& given, std::string& error)
{
    const bool poster = options.posterWidth != 0;
    if (poster && (options.png.empty() || !options.raw.empty() || !options.video.empty())) {
        error = "--poster: needs --png FILE and draws no --raw frame or --video";
        return false;
    }
    const struct {
        const char* name;
        bool unused;
        const char* why;
    } rules[] = {
        {"--frames", poster, "does nothing with --poster, whose run ends once its attractor shows"},
        {"--scale", poster, "does nothing with --poster, which is drawn at the size WxH"},
        {"--scale", options.png.empty() && options.video.empty(), "does nothing without --png or --video"},
        {"--iterations", !poster, "is only for --poster"},
        {"--depth", !poster, "is only for --poster"},
    };
    for (const auto& rule : rules)
        if (rule.unused && given.contains(rule.name)) {
            error = std::string(rule.name) + ": " + rule.why;
            return false;
        }
    const int frames = poster ? PosterSearchFrames : options.frames;
    if (const int frame = ClockOverflowFrame(options.timeStart, options.timeStep, frames); frame != 0) {
        error = "--time-start and --time-step: the clock overflows at frame " + std::to_string(frame) + " of " +
                std::to_string(frames);
        return false;
    }
    return true;
}

}  // namespace

std::string RenderUsage(BuildFeatures features)
{
    std::string text, line;
    for (const SynopsisPart& part : Synopsis) {
        if (Available(part.needs, features))
            line += std::string(" ") + part.text;
        if (part.endsLine && !line.empty()) {
            text += (text.empty() ? "usage: sinecloud-render" : std::string(23, ' ')) + line + "\n";
            line.clear();
        }
    }
    text += "\nRenders sinecloud frames headlessly.\n";
    for (const Option& option : Options) {
        if (!Available(option.needs, features))
            continue;
        std::string head = option.name;
        if (option.value != nullptr)
            head += std::string(" ") + option.value;
        head.resize(std::max<std::size_t>(head.size(), 22), ' ');
        text += "  " + head + " ";
        for (const char* c = option.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n')
                text += std::string(25, ' ');
        }
        text += "\n";
    }
    return text;
}

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error,
                                                BuildFeatures features)
{
    RenderOptions options;
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "-h")
            name = "--help";
        const Option* option = Find(name);
        if (option == nullptr) {
            error = name + ": unknown option (see --help)";
            return std::nullopt;
        }
        if (!Available(option->needs, features)) {
            error = name + ": this build has no " +
                    (option->needs == Needs::Video ? "video" : option->needs == Needs::Png ? "PNG" : "PNG or video") +
                    " support";
            return std::nullopt;
        }
        given.insert(name);
        if (option->parse == nullptr) {
            if (value) {
                error = name + ": takes no value";
                return std::nullopt;
            }
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = name + ": missing value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!option->parse(options, *value)) {
            error = name + ": expected " + option->expected + ", got '" + *value + "'";
            return std::nullopt;
        }
    }
    options.help = given.contains("--help");
    if (given.contains("--hashes") && given.contains("--final")) {
        error = "--hashes and --final: choose one";
        return std::nullopt;
    }
    options.hashes = given.contains("--hashes")  ? HashMode::EveryFrame
                     : given.contains("--final") ? HashMode::FinalFrame
                                                 : HashMode::None;
    if (!options.help && !CheckUse(options, given, error))
        return std::nullopt;
    return options;
}
