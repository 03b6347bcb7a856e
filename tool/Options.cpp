// Strict parsing of the render tool's options: every value is checked in
// full, so a typo is an error rather than a silently different picture.
#include "Options.h"

#include <set>

#include "CommonOptions.h"
#include "FrameClock.h"
#include "Poster.h"
#include "Video.h"

namespace {

// The build's features, by bit, as the options' needs name them.
constexpr unsigned Png = 1, Video = 2;
// Indexed by bit position, not by mask: Png is bit 0 and Video bit 1, so the order must follow
// those constants.
constexpr const char* FeatureNames[] = {"PNG", "video"};

// Both bounds must be non-negative, since a negative one would turn into a huge unsigned number in
// the cast. The high bound is an int, so an accepted number fits when cast back. On failure the
// value keeps what it had.
bool ParseInt(std::string_view text, int low, int high, int& value)
{
    std::uint64_t parsed = 0;
    if (!ParseWholeNumber(text, static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high), parsed))
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Splits at the first x, so "1920x1080" gives 1920 and 1080, while "0x10x20" gives a width of 0
// and is refused. The lower bound of 1 matters beyond the picture: CheckUse takes a width of 0 to
// mean that no poster was asked for. A bad height leaves the width already stored, but the parse
// fails as a whole.
bool ParsePoster(RenderOptions& o, std::string_view v)
{
    const auto x = v.find('x');
    return x != std::string_view::npos && ParseInt(v.substr(0, x), 1, 16384, o.posterWidth) &&
        ParseInt(v.substr(x + 1), 1, 16384, o.posterHeight);
}

// Does not go through ParseInt because the limit, 10000000000 in the help text, is beyond a 32-bit
// int.
bool ParseIterations(RenderOptions& o, std::string_view v)
{
    std::uint64_t n = 0;
    if (!ParseUnsigned64(v, n) || n < 1000 || n > static_cast<std::uint64_t>(MostPosterIterations))
        return false;
    o.iterations = static_cast<std::int64_t>(n);
    return true;
}

// The copy into a string supplies the terminating zero that a string_view does not promise. The
// length test comes first, so overlong text is never copied.
bool ParseKernels(RenderOptions& o, std::string_view v)
{
    return v.size() <= LongestNumberText && sinecloud::KernelChoiceNamed(std::string(v).c_str(), o.kernels);
}

// An empty name must be refused, because CheckUse reads an empty string as the option not being
// given.
bool ParseName(std::string& name, std::string_view v)
{
    name = v;
    return !v.empty();
}

// In the order the help lists them.
const Option<RenderOptions> Options[] = {
    FramesOption<RenderOptions>("frames to render (1 to 100000000, default 300)"),
    CounterOption<RenderOptions>("time-stamp counter values START, START+STEP, ... (default: the processor's)"),
    {"time-start", "T", "first clock value before the first step, in 1/70 s (default 0)", DecimalExpected,
     [](RenderOptions& o, std::string_view v) { return ParseDecimalFloat(v, o.timeStart); }},
    {"time-step", "S", "clock step before every frame (default 3)", DecimalExpected,
     [](RenderOptions& o, std::string_view v) { return ParseDecimalFloat(v, o.timeStep); }},
    {"init-frame", "FILE", "start from these 307200 bytes instead of black", "a file name",
     [](RenderOptions& o, std::string_view v) { return ParseName(o.initFrame, v); }},
    {"replay", "FILE.png",
     "the frames of the picture saved as FILE.png, from its recipe:\n"
     "its frame (--png, --raw, --hashes), the attractor's --poster,\n"
     "or its life up to that frame as --video",
     "a file name", [](RenderOptions& o, std::string_view v) { return ParseName(o.replay, v); }, Png},
    {"hashes", nullptr, "print frame number, caption and FNV-1a 64 hash after every frame", nullptr, nullptr},
    {"final", nullptr, "the same line for the last frame only", nullptr, nullptr},
    {"png", "FILE", "write the last frame as an RGB PNG", "a file name",
     [](RenderOptions& o, std::string_view v) { return ParseName(o.png, v); }, Png},
    {"scale", "K", "enlarge the PNG K times (1 to 8, default 1)", "a whole number from 1 to 8",
     [](RenderOptions& o, std::string_view v) { return ParseInt(v, 1, 8, o.scale); }, Png | Video},
    {"raw", "FILE", "write the last frame's 307200 bytes", "a file name",
     [](RenderOptions& o, std::string_view v) { return ParseName(o.raw, v); }},
    {"video", "FILE",
     "every frame as a video at 30 frames a second, enlarged by --scale:\n"
     "H.264 in MP4 (.mp4), VP9 in WebM (.webm) or animated WebP (.webp)",
     "a file name ending in .mp4, .webm or .webp",
     [](RenderOptions& o, std::string_view v) {
         // The format is thrown away here; the call only checks that the name's ending is one of
         // the known ones.
         VideoFormat format;
         o.video = v;
         return VideoFormatOf(o.video, format);
     },
     Video},
    {"kernels", "SET",
     "the fast forms' instruction set: auto (default, the best this\n"
     "processor runs), portable, sse2, avx2, simd128 or neon, where the\n"
     "build and the processor have it; the frames are the same",
     "auto, portable, sse2, avx2, simd128 or neon", ParseKernels},
    {"poster", "WxH",
     "with --png: a density poster of the first attractor the run\n"
     "shows, at this size (1 to 16384 a side)",
     "WIDTHxHEIGHT, each 1 to 16384", ParsePoster, Png},
    {"iterations", "N", "the poster's orbit length (default 10000000)", "a whole number from 1000 to 10000000000",
     ParseIterations, Png},
    {"depth", "8|16", "the poster's bits a channel (default 8)", "8 or 16",
     [](RenderOptions& o, std::string_view v) { return (v == "8" || v == "16") && ParseInt(v, 8, 16, o.depth); }, Png},
    {"help", nullptr, "show this text", nullptr, nullptr},
};

const OptionStyle Style = {"sinecloud-render", "Renders sinecloud frames headlessly.\n", "--", false, true, 25,
                           FeatureNames};

// Gives the same bits as the last column of the table above, so a build with both PNG and video
// yields 3.
unsigned FeatureBits(BuildFeatures features) { return (features.png ? Png : 0) | (features.video ? Video : 0); }

// Options given that the run asked for would not use.
bool CheckUse(const RenderOptions& options, const std::set<std::string>& given, std::string& error)
{
    const bool poster = options.posterWidth != 0;
    if (poster && (options.png.empty() || !options.raw.empty() || !options.video.empty())) {
        error = "--poster: needs --png FILE and draws no --raw frame or --video";
        return false;
    }
    // The rows are tried in order and the first that applies supplies the message. With --poster
    // and --scale both given, the reason is therefore the poster's size, whatever the second
    // --scale row says.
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
    // The set of given options is consulted because values cannot tell: --frames 300 leaves the
    // same number as the default, yet is still refused beside --poster.
    for (const auto& rule : rules)
        if (rule.unused && given.contains(rule.name)) {
            error = std::string(rule.name) + ": " + rule.why;
            return false;
        }
    // These five settings come from the recipe in a replay, so giving one is an error rather than
    // being silently ignored.
    for (const char* decided : {"--frames", "--counter", "--time-start", "--time-step", "--init-frame"})
        if (!options.replay.empty() && given.contains(decided)) {
            error = std::string(decided) + ": does nothing with --replay, whose recipe decides the frames";
            return false;
        }
    // A poster run ignores --frames and searches up to its own limit, so the clock has to hold out
    // for that many frames instead. ClockOverflowFrame returns 0 when it does, otherwise the frame
    // to name in the message.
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
    return OptionUsage<RenderOptions>(Options, Style, FeatureBits(features));
}

// Works in two passes: the table parses each value by itself, then the checks on combinations run
// over the finished options. A failure in either returns nothing and leaves the reason in error.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error,
                                                BuildFeatures features)
{
    RenderOptions options;
    std::set<std::string> given;
    if (!ParseOptions<RenderOptions>(Options, Style, args, options, error, FeatureBits(features), &given))
        return std::nullopt;
    // Options without a value have no parser in the table, so they are picked up from the given
    // set, whose names include the dashes.
    options.help = given.contains("--help");
    // Kept apart from the value because --scale 1 equals the default and would otherwise be
    // indistinguishable from no --scale.
    options.scaleGiven = given.contains("--scale");
    // Comes before the help exemption below, so this pair is an error even alongside --help.
    if (given.contains("--hashes") && given.contains("--final")) {
        error = "--hashes and --final: choose one";
        return std::nullopt;
    }
    options.hashes = given.contains("--hashes") ? HashMode::EveryFrame
        : given.contains("--final")             ? HashMode::FinalFrame
                                                : HashMode::None;
    // A request for help skips the combination checks, so --help --depth 16 succeeds although
    // --depth without --poster would be refused.
    if (!options.help && !CheckUse(options, given, error))
        return std::nullopt;
    return options;
}
