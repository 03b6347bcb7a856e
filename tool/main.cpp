// sinecloud-render: drives the core headlessly and turns its frames into
// hash lines, raw frames and PNG files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Attractor.h"
#include "Caption.h"
#include "FrameBuffer.h"
#include "KernelChoice.h"
#include "KernelsVariable.h"
#include "OutputFile.h"
#include "Options.h"
#include "Outputs.h"
#include "Png.h"
#include "Poster.h"
#include "RenderFrame.h"
#include "Terminal.h"
#include "Video.h"

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

constexpr int ExitOutputFailed = 1;
constexpr int ExitBadInput = 2;

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "sinecloud-render: %s\n", Printable(message).c_str());
    return code;
}

void PrintHashLine(int frame)
{
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    std::printf("%d\t%s\t%016llx\n", frame, caption, static_cast<unsigned long long>(HashFrame(frameBuffer)));
}

// The reason standard output failed, or nothing when it did not.
std::string StandardOutputFailure()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return {};
    return std::string("standard output: ") + (errno != 0 ? std::strerror(errno) : "write failed");
}

enum class OutputKind { Png, Raw, Video };

struct Output {
    OutputKind kind;
    const char* option;
    const std::string& name;
    OutputFile file;
};

// The saver's frames until the first attractor has shown for a few frames,
// then its poster. A candidate whose orbits do not separate is rejected by
// its 13,637th iteration, which is the fifth frame at the latest: one that
// has recorded five frames has passed that.
int DrawPoster(const RenderOptions& options, OutputFile& file)
{
    constexpr int SearchFrames = 100000;
    constexpr int ShownFrames = 5;
    timeValue = options.timeStart;
    for (int frame = 1; frame <= SearchFrames && attractor.age < ShownFrames; ++frame) {
        timeValue = timeValue + options.timeStep;
        RenderFrame();
        if (options.hashes == HashMode::EveryFrame)
            PrintHashLine(frame);
    }
    if (attractor.age < ShownFrames)
        return Fail(ExitOutputFailed, "--poster: no attractor was accepted");
    const PosterSettings settings{options.posterWidth, options.posterHeight, options.iterations, options.depth,
                                  ComputeFrameAngles(options.timeStart), StderrIsTerminal()};
    std::string error;
    if (!WritePoster(settings, file.Stream(), error))
        return Fail(ExitOutputFailed, options.png + ": " + error);
    if (!file.Finish(error) || !file.Publish(error))
        return Fail(ExitOutputFailed, error);
    const std::string failure = StandardOutputFailure();
    return failure.empty() ? 0 : Fail(ExitOutputFailed, failure);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return Fail(ExitBadInput, error);
    if (options->help) {
        std::fputs(RenderUsage, stdout);
        const std::string failure = StandardOutputFailure();
        return failure.empty() ? 0 : Fail(ExitOutputFailed, failure);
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
            return Fail(ExitOutputFailed, error);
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
    if (options->kernels != KernelChoice::Auto && !ChooseKernels(options->kernels))
        return Fail(ExitBadInput, "--kernels: this processor or build has no such kernel set");

    frameBuffer = pixels;
    if (!options->initFrame.empty() && !ReadInitFrame(options->initFrame, pixels, error))
        return Fail(ExitBadInput, "--init-frame: " + error);

    // Opened before rendering, so an unwritable path fails at once.
    InstallOutputSignalHandlers();
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Open(error))
            return Fail(ExitOutputFailed, error);

    if (options->counterGiven)
        UseCounterSequence(options->counterStart, options->counterStep);
    if (options->posterWidth != 0)
        return DrawPoster(*options, outputs[0].file);
    Output& videoOutput = outputs[2];
    VideoWriter video;
    if (!videoOutput.name.empty()) {
        VideoFormat format;
        VideoFormatOf(videoOutput.name, format);
        if (!video.Open(videoOutput.file.Stream(), format, options->scale, error))
            return Fail(ExitOutputFailed, videoOutput.name + ": " + error);
    }
    // Every video frame is encoded, which takes long enough at any count.
    const bool encoding = !videoOutput.name.empty();
    const bool progress = StderrIsTerminal() && (options->frames >= 100 || encoding);
    timeValue = options->timeStart;
    for (int frame = 1; frame <= options->frames; ++frame) {
        timeValue = timeValue + options->timeStep;
        RenderFrame();
        if (!videoOutput.name.empty() && !video.AddFrame(pixels, error))
            return Fail(ExitOutputFailed, videoOutput.name + ": " + error);
        if (options->hashes == HashMode::EveryFrame ||
            (options->hashes == HashMode::FinalFrame && frame == options->frames))
            PrintHashLine(frame);
        if (progress && (frame % 25 == 0 || encoding))
            std::fprintf(stderr, "\rframe %d of %d", frame, options->frames);
    }
    if (progress && encoding)
        std::fputs(", finishing the video", stderr);
    const bool finished = !encoding || video.Finish(error);
    if (progress)
        std::fputs("\r\033[K", stderr);
    if (!finished)
        return Fail(ExitOutputFailed, videoOutput.name + ": " + error);
    // Every file is whole before any replaces its target.
    for (Output& output : outputs) {
        if (output.name.empty() || output.kind == OutputKind::Video)
            continue;
        const bool written = output.kind == OutputKind::Png
                                 ? WritePng(output.file.Stream(), pixels, options->scale, error)
                                 : WriteRaw(output.file.Stream(), pixels, error);
        if (!written)
            return Fail(ExitOutputFailed, output.name + ": " + error);
    }
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Finish(error))
            return Fail(ExitOutputFailed, error);
    for (Output& output : outputs)
        if (!output.name.empty() && !output.file.Publish(error))
            return Fail(ExitOutputFailed, error);
    const std::string failure = StandardOutputFailure();
    return failure.empty() ? 0 : Fail(ExitOutputFailed, failure);
}
