// sinecloud for Wayland: a saver (the overlay layer, ending on input) or a
// live wallpaper (the background layer) on every output of a compositor
// with layer-shell. The core draws one frame when an output asks for one,
// at most one every --delay; every output shows that same picture.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "KernelsVariable.h"
#include "LayerClient.h"
#include "Signals.h"
#include "WaylandOptions.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitBadOption = 2;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;
// The longest wait for events without a look at the quit flag.
constexpr int LongestWaitMilliseconds = 250;

alignas(64) std::uint32_t pixels[FramePixels];

std::int64_t Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
}

// How long to wait for events: until the next frame's deadline once an
// output wants one, rounded up to whole milliseconds so that it is not
// woken early, and never longer than the longest wait.
int WaitMilliseconds(bool wantsFrame, std::int64_t now, std::int64_t deadline)
{
    if (!wantsFrame)
        return LongestWaitMilliseconds;
    if (now >= deadline)
        return 0;
    const std::int64_t nanoseconds = deadline - now;
    return static_cast<int>(std::min<std::int64_t>((nanoseconds + 999999) / 1000000, LongestWaitMilliseconds));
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
    if (!ApplyKernelsVariable(error))
        return Fail(ExitBadOption, error);
    InstallQuitSignalHandlers();
    LayerClient client;
    if (!client.Open({options->background, options->compositorScaling}, error))
        return Fail(ExitFailure, error);

    if (options->counterGiven)
        sinecloud::UseCounterSequence(options->counterStart, options->counterStep);
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    std::int64_t deadline = Now();
    FrameClock clock;
    float time = 0;
    while (!QuitSignalled() && !client.EndRequested()) {
        // Every wait is a wait for events, the saver's input among them: for
        // an output to ask for a frame, and then for the frame's deadline
        // (a signal cuts it short).
        if (!client.Dispatch(WaitMilliseconds(client.WantsFrame(), Now(), deadline), error))
            return Fail(ExitFailure, error);
        const std::int64_t now = Now();
        if (!client.WantsFrame() || now < deadline || QuitSignalled() || client.EndRequested())
            continue;
        time = NextTimeValue(clock, now, NanosecondsPerSecond, time);
        sinecloud::DrawFrame(pixels, time);
        client.Present(pixels);
        // Paced from the start of each frame; a late frame does not try to
        // catch up.
        deadline = std::max(deadline + delay, now);
    }
    return 0;
}
