// sinecloud for Wayland: a saver (the overlay layer, ending on input) or a
// live wallpaper (the background layer) on every output of a compositor
// with layer-shell. The core draws one frame when an output asks for one,
// at most one every --delay; every output shows that same picture.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "KernelsVariable.h"
#include "LayerClient.h"
#include "Process.h"
#include "Signals.h"
#include "WaylandOptions.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

// The longest wait for an output's frame request without a look at the
// quit flag.
constexpr int LongestWaitMilliseconds = 250;

alignas(64) std::uint32_t pixels[FramePixels];

// Sleeps until the deadline on the monotonic clock, or less when a signal
// comes.
void SleepUntil(std::int64_t deadline)
{
    const timespec until{static_cast<time_t>(deadline / NanosecondsPerSecond),
                         static_cast<long>(deadline % NanosecondsPerSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    NameProgram("sinecloud-wayland");
    std::string error;
    const auto options = ParseWaylandOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return Fail(ExitBadInput, error);
    if (options->help) {
        std::fputs(WaylandUsage().c_str(), stdout);
        return 0;
    }
    if (!ApplyKernelsVariable(error))
        return Fail(ExitBadInput, error);
    InstallQuitSignalHandlers();
    LayerClient client;
    if (!client.Open({options->background, options->clientScaling}, error))
        return Fail(ExitFailure, error);

    if (options->counterGiven)
        sinecloud::UseCounterSequence(options->counterStart, options->counterStep);
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    std::int64_t deadline = MonotonicNow();
    FrameClock clock;
    float time = 0;
    while (!QuitSignalled() && !client.EndRequested()) {
        // Waits for an output to ask for a frame; once one has, only takes
        // what else has come.
        if (!client.Dispatch(client.WantsFrame() ? 0 : LongestWaitMilliseconds, error))
            return Fail(ExitFailure, error);
        const std::int64_t now = MonotonicNow();
        if (!client.WantsFrame() || QuitSignalled() || client.EndRequested())
            continue;
        if (now < deadline) {
            SleepUntil(deadline);
            continue;
        }
        time = NextTimeValue(clock, now, NanosecondsPerSecond, time);
        sinecloud::DrawFrame(pixels, time);
        client.Present(pixels);
        // Paced from the start of each frame; a late frame does not try to
        // catch up. The frame's callbacks and other events wait for the
        // next one, so that a frame costs one wake-up.
        deadline = std::max(deadline + delay, now);
        SleepUntil(deadline);
    }
    return 0;
}
