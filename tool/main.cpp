// sinecloud-render: drives the core headlessly and turns its frames into
// hash lines, raw frames and PNG files.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Attractor.h"
#include "Caption.h"
#include "FrameBuffer.h"
#include "Options.h"
#include "Outputs.h"
#include "RenderFrame.h"
#include "Terminal.h"

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

constexpr int ExitOutputFailed = 1;
constexpr int ExitBadInput = 2;

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "sinecloud-render: %s\n", message.c_str());
    return code;
}

void PrintHashLine(int frame)
{
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    std::printf("%d\t%s\t%016llx\n", frame, caption, static_cast<unsigned long long>(HashFrame(frameBuffer)));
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
        return 0;
    }
    frameBuffer = pixels;
    if (!options->initFrame.empty() && !ReadInitFrame(options->initFrame, pixels, error))
        return Fail(ExitBadInput, "--init-frame: " + error);

    // Opened before rendering, so an unwritable path fails at once.
    std::unique_ptr<PendingFile> png;
    std::unique_ptr<PendingFile> raw;
    if (!options->png.empty()) {
        png = std::make_unique<PendingFile>(options->png);
        if (!png->Open(error))
            return Fail(ExitOutputFailed, error);
    }
    if (!options->raw.empty()) {
        raw = std::make_unique<PendingFile>(options->raw);
        if (!raw->Open(error))
            return Fail(ExitOutputFailed, error);
    }

    if (options->counterGiven)
        counterSequence = {true, options->counterStart, options->counterStep};
    const bool progress = StderrIsTerminal() && options->frames >= 100;
    timeValue = options->timeStart;
    for (int frame = 1; frame <= options->frames; ++frame) {
        timeValue = timeValue + options->timeStep;
        RenderFrame();
        if (options->hashes == HashMode::EveryFrame ||
            (options->hashes == HashMode::FinalFrame && frame == options->frames))
            PrintHashLine(frame);
        if (progress && frame % 25 == 0)
            std::fprintf(stderr, "\rframe %d of %d", frame, options->frames);
    }
    if (progress)
        std::fputs("\r\033[K", stderr);

    if (png && !(WritePng(png->Stream(), pixels, options->scale, error) && png->Commit(error)))
        return Fail(ExitOutputFailed, options->png + ": " + error);
    if (raw && !(WriteRaw(raw->Stream(), pixels) && raw->Commit(error)))
        return Fail(ExitOutputFailed, options->raw + ": " + error);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        return Fail(ExitOutputFailed, "standard output: write failed");
    return 0;
}
