// sinecloud for Wayland: a saver (the overlay layer, ending on input) or a
// live wallpaper (the background layer) on every output of a compositor
// with layer-shell. The core draws one frame when an output asks for one,
// at most one every --delay; every output shows that same picture.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "LayerClient.h"
#include "RenderFrame.h"
#include "Signals.h"
#include "WaylandOptions.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitBadOption = 2;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;
// The longest wait without a look at the quit flag.
constexpr int LongestWaitMilliseconds = 250;

alignas(64) std::uint32_t pixels[FramePixels];

std::int64_t Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
}

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "sinecloud-wayland: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseWaylandOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return Fail(ExitBadOption, error);
    if (options->help) {
        std::fputs(WaylandUsage().c_str(), stdout);
        return 0;
    }
    InstallQuitSignalHandlers();
    LayerClient client;
    if (!client.Open({options->background, options->clientScaling}, error))
        return Fail(ExitFailure, error);

    frameBuffer = pixels;
    if (options->counterGiven)
        counterSequence = {true, options->counterStart, options->counterStep};
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    std::int64_t deadline = Now();
    while (!QuitSignalled() && !client.EndRequested()) {
        const std::int64_t now = Now();
        if (client.WantsFrame() && now >= deadline) {
            timeValue = NextTimeValue(now, NanosecondsPerSecond, timeValue);
            RenderFrame();
            client.Present(pixels);
            // Paced from the start of each frame; a late frame does not try to catch up.
            deadline = std::max(deadline + delay, now);
        }
        // Until the next frame is due, or until an output asks for one.
        int wait = LongestWaitMilliseconds;
        if (client.WantsFrame())
            wait = static_cast<int>(std::clamp<std::int64_t>((deadline - Now() + 999999) / 1000000, 0, wait));
        if (!client.Dispatch(wait, error))
            return Fail(ExitFailure, error);
    }
    return 0;
}
