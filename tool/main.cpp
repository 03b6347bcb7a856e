// sinecloud-render: drives the core headlessly and turns its frames into
// hash lines, raw frames, PNG pictures, videos and posters.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Caption.h"
#include "KernelsVariable.h"
#include "Options.h"
#include "OutputFile.h"
#include "Outputs.h"
#include "Png.h"
#include "Poster.h"
#include "Process.h"
#include "Recipe.h"
#include "Terminal.h"
#include "Video.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

alignas(64) std::uint32_t pixels[FramePixels];
// A poster waits until its attractor has recorded this many frames: a
// candidate whose orbits do not separate is rejected by then.
constexpr int PosterShownFrames = 5;

// False, with the reason, once standard output has failed (a closed pipe):
// the run ends then rather than drawing lines nobody receives.
bool PrintHashLine(int frame, std::string& error)
{
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    if (std::printf("%d\t%s\t%016llx\n", frame, caption, static_cast<unsigned long long>(HashFrame(pixels))) >= 0 &&
        std::ferror(stdout) == 0)
        return true;
    error = "standard output: " + WriteFailure();
    return false;
}

// The reason standard output failed, or nothing when it did not.
std::string StandardOutputFailure()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return {};
    return "standard output: " + WriteFailure();
}

enum class OutputKind { Png, Raw, Video };

struct Output {
    OutputKind kind;
    const char* option;
    const std::string& name;
    OutputFile file;
};

// The run's frames: the clock stepped before each, then each frame handed
// to `each` (false ends the run, with error set), until `frames` have been
// rendered or `enough` holds; with the lines --hashes and --final ask for.
// Returns the number of the last frame rendered, or -1 on a failure.
template <class Enough, class Each>
int RenderFrames(const RenderOptions& options, int frames, int progressEvery, Enough enough, Each each,
                 std::string& error)
{
    float time = options.timeStart;
    int frame = 0;
    while (frame < frames && !enough()) {
        ++frame;
        time = time + options.timeStep;
        sinecloud::DrawFrame(pixels, time);
        if (!each(error))
            return -1;
        if (options.hashes == HashMode::EveryFrame && !PrintHashLine(frame, error))
            return -1;
        if (progressEvery != 0 && frame % progressEvery == 0)
            std::fprintf(stderr, "\rframe %d of %d", frame, frames);
    }
    if (options.hashes == HashMode::FinalFrame && frame > 0 && !PrintHashLine(frame, error))
        return -1;
    return frame;
}

// The recipe's frames, or those the options ask for, as RenderFrames runs
// them; with a recipe, the frame numbers count from its reset.
template <class Each>
int RunFrames(const RenderOptions& options, const Recipe* recipe, int progressEvery, Each each, std::string& error)
{
    if (recipe == nullptr)
        return RenderFrames(options, options.frames, progressEvery, [] { return false; }, each, error);
    bool ok = true;
    int last = 0;
    ReplayRecipe(*recipe, pixels, [&](int frame) {
        if (!ok)
            return;
        ok = each(error);
        last = frame;
        if (ok && options.hashes == HashMode::EveryFrame)
            ok = PrintHashLine(frame, error);
        if (ok && progressEvery != 0 && frame % progressEvery == 0)
            std::fprintf(stderr, "\rframe %d of %d", frame, recipe->frames);
    });
    if (!ok || (options.hashes == HashMode::FinalFrame && !PrintHashLine(last, error)))
        return -1;
    return last;
}

// The recipe's frames, then its attractor's poster at the saved frame's
// rotation, once the attractor has shown for as many frames as a poster's
// own run waits (its clock going on at the last step), unless it ends.
int DrawRecipePoster(const RenderOptions& options, const Recipe& recipe, OutputFile& file)
{
    ReplayRecipe(recipe, pixels, [](int) {});
    const float last = recipe.times[recipe.frames - 1];
    const float step = recipe.frames > 1 ? last - recipe.times[recipe.frames - 2] : StepWithoutCounter;
    float time = last;
    const auto same = [&] {
        const sinecloud::ShownAttractor shown = sinecloud::AttractorOnShow();
        return shown.seed == recipe.reset.seed && shown.framesShown > 1;
    };
    while (sinecloud::AttractorOnShow().framesRecorded < PosterShownFrames && same()) {
        time = time + step;
        sinecloud::DrawFrame(pixels, time);
    }
    if (sinecloud::AttractorOnShow().framesRecorded < PosterShownFrames || !same())
        return Fail(ExitFailure, "--poster: the recipe's attractor was rejected before it showed");
    std::string error;
    const PosterSettings settings{options.posterWidth, options.posterHeight, options.iterations, options.depth,
                                  sinecloud::ComputeFrameAngles(last), StderrIsTerminal()};
    if (!WritePoster(settings, file.Stream(), error))
        return Fail(ExitFailure, options.png + ": " + error);
    return 0;
}

// The saver's frames until the first attractor has shown for a few frames,
// then its poster. A candidate whose orbits do not separate is rejected by
// its 13,637th iteration, which is the fifth frame at the latest: one that
// has recorded five frames has passed that. --final prints the line of the
// last of these frames, whose caption names the attractor drawn.
int DrawPoster(const RenderOptions& options, OutputFile& file)
{
    std::string error;
    if (RenderFrames(
            options, PosterSearchFrames, 0, [] { return sinecloud::AttractorOnShow().framesRecorded >= PosterShownFrames; },
            [](std::string&) { return true; }, error) < 0)
        return Fail(ExitFailure, error);
    if (sinecloud::AttractorOnShow().framesRecorded < PosterShownFrames)
        return Fail(ExitFailure, "--poster: no attractor was accepted");
    const PosterSettings settings{options.posterWidth,
                                  options.posterHeight,
                                  options.iterations,
                                  options.depth,
                                  sinecloud::ComputeFrameAngles(options.timeStart),
                                  StderrIsTerminal()};
    if (!WritePoster(settings, file.Stream(), error))
        return Fail(ExitFailure, options.png + ": " + error);
    return 0;
}

// The frames, with the video of all of them and the last one's picture.
int DrawFrames(const RenderOptions& options, const Recipe* recipe, Output (&outputs)[3])
{
    std::string error;
    const int scale = options.scale;
    Output& videoOutput = outputs[2];
    VideoWriter video;
    if (!videoOutput.name.empty()) {
        VideoFormat format;
        VideoFormatOf(videoOutput.name, format);
        if (!video.Open(videoOutput.file.Stream(), format, options.scale, error))
            return Fail(ExitFailure, videoOutput.name + ": " + error);
    }
    // Every video frame is encoded, which takes long enough at any count.
    const bool encoding = !videoOutput.name.empty();
    const int frames = recipe != nullptr ? recipe->frames : options.frames;
    const bool progress = StderrIsTerminal() && (frames >= 100 || encoding);
    // Each failure's message names its output.
    const auto videoFailed = [&](std::string& reason) {
        reason = videoOutput.name + ": " + reason;
        return false;
    };
    const auto addFrame = [&](std::string& reason) {
        return !encoding || video.AddFrame(pixels, reason) || videoFailed(reason);
    };
    bool finished = RunFrames(options, recipe, progress ? (encoding ? 1 : 25) : 0, addFrame, error) >= 0;
    if (finished && progress && encoding)
        std::fputs(", finishing the video", stderr);
    finished = finished && (!encoding || video.Finish(error) || videoFailed(error));
    if (progress)
        std::fputs("\r\033[K", stderr);
    if (!finished)
        return Fail(ExitFailure, error);
    for (Output& output : outputs) {
        if (output.name.empty() || output.kind == OutputKind::Video)
            continue;
        const bool written = output.kind == OutputKind::Png
                                 ? WritePng(output.file.Stream(), pixels, scale, error)
                                 : WriteRaw(output.file.Stream(), pixels, error);
        if (!written)
            return Fail(ExitFailure, output.name + ": " + error);
    }
    return 0;
}

// Reads the recipe of a saved picture, and the scale it was saved at (0
// when its size is no enlarged frame); false with error set to one line.
// One drawn with another sine is replayed, with a line that says so.
bool LoadRecipe(const std::string& path, Recipe& recipe, int& scale, std::string& error)
{
    PngRecipe png;
    if (!ReadPngRecipe(path, png, error))
        return false;
    if (!png.found) {
        error = path + (png.oversized ? ": its recipe is oversized" : ": has no recipe (it was not saved by sinecloud's s, or the recipe was stripped)");
        return false;
    }
    bool newer = false;
    if (!DecodeRecipe(png.data.data(), png.data.size(), recipe, newer, error)) {
        error = path + ": " + error;
        return false;
    }
    const int k = png.width / sinecloud::FrameWidth;
    scale = k >= 1 && k <= 8 && png.width == k * sinecloud::FrameWidth && png.height == k * sinecloud::FrameHeight ? k : 0;
    if (recipe.variant != sinecloud::SineVariant())
        std::fprintf(stderr,
                     "sinecloud-render: --replay %s: drawn with the %s sine, this build has the %s one: the same "
                     "attractor, but not word for word\n",
                     Printable(path).c_str(), recipe.variant.c_str(), sinecloud::SineVariant());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    NameProgram("sinecloud-render");
    std::string error;
    // Else a file opened later would take a closed descriptor's place, and
    // the lines meant for standard output would land in it.
    if (!OpenClosedStandardStreams(error))
        return Fail(ExitFailure, error);
    const BuildFeatures features{PngSupported, VideoSupported};
    auto options = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), error, features);
    if (!options)
        return Fail(ExitBadInput, error);
    if (!options->video.empty() && VideoSupported && !LoadVideoPlugin(error))
        return Fail(ExitBadInput, error);
    if (options->help) {
        std::fputs(RenderUsage(features).c_str(), stdout);
        const std::string failure = StandardOutputFailure();
        return failure.empty() ? 0 : Fail(ExitFailure, failure);
    }

    // A recipe that cannot be replayed is refused before any output exists.
    std::unique_ptr<Recipe> recipe;
    if (!options->replay.empty()) {
        recipe = std::make_unique<Recipe>();
        int savedScale = 0;
        if (!LoadRecipe(options->replay, *recipe, savedScale, error))
            return Fail(ExitBadInput, "--replay " + error);
        if (!options->scaleGiven && savedScale != 0)
            options->scale = savedScale;
    }

    // Every output is resolved and checked against the others before
    // anything is created or written.
    Output outputs[] = {{OutputKind::Png, "--png", options->png, {}},
                        {OutputKind::Raw, "--raw", options->raw, {}},
                        {OutputKind::Video, "--video", options->video, {}}};
    for (Output& output : outputs) {
        if (output.name.empty())
            continue;
        if (!output.file.Resolve(output.name, error))
            return Fail(ExitFailure, error);
        if (options->hashes != HashMode::None && output.file.IsStandardOutput())
            return Fail(ExitBadInput, std::string(output.option) + " " + output.name +
                                          ": standard output already takes the --hashes or --final lines");
    }
    for (const Output& one : outputs)
        for (const Output& other : outputs)
            if (&one < &other && !one.name.empty() && !other.name.empty() && one.file.SameFileAs(other.file))
                return Fail(ExitBadInput, std::string(one.option) + " " + one.name + " and " + other.option + " " +
                                              other.name + " are the same file");

    if (!ApplyKernelsVariable(error))
        return Fail(ExitBadInput, error);
    if (options->kernels != sinecloud::KernelChoice::Auto && !sinecloud::ChooseKernels(options->kernels))
        return Fail(ExitBadInput, "--kernels: this processor or build has no such kernel set");

    if (!options->initFrame.empty() && !ReadInitFrame(options->initFrame, pixels, error))
        return Fail(ExitBadInput, "--init-frame: " + error);

    // Opened before rendering, so an unwritable path fails at once.
    InstallOutputSignalHandlers();
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Open(error))
            return Fail(ExitFailure, error);

    if (options->counterGiven)
        sinecloud::UseCounterSequence(options->counterStart, options->counterStep);
    const int code = options->posterWidth == 0 ? DrawFrames(*options, recipe.get(), outputs)
                     : recipe != nullptr       ? DrawRecipePoster(*options, *recipe, outputs[0].file)
                                               : DrawPoster(*options, outputs[0].file);
    if (code != 0)
        return code;

    // Nothing replaces its target until everything the run wrote, standard
    // output included, has gone where it belongs.
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Finish(error))
            return Fail(ExitFailure, error);
    if (const std::string failure = StandardOutputFailure(); !failure.empty())
        return Fail(ExitFailure, failure);
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Publish(error))
            return Fail(ExitFailure, error);
    return 0;
}
