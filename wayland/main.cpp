// sinecloud for Wayland: a saver (the overlay layer, ending on input), a
// live wallpaper (the background layer) on every output of a compositor
// with layer-shell, or a lock screen (ext-session-lock-v1).
#include <cstdio>
#include <string>
#include <vector>

#include "FramePacer.h"
#include "KernelsVariable.h"
#include "LayerClient.h"
#include "LockScreen.h"
#include "Signals.h"
#include "WaylandOptions.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitBadOption = 2;

alignas(64) std::uint32_t pixels[FramePixels];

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
    if (options->counterGiven)
        UseCounterSequence(options->counterStart, options->counterStep);
    if (options->lock)
        return RunLock(*options, pixels, error) ? 0 : Fail(ExitFailure, error);

    InstallQuitSignalHandlers();
    LayerClient client;
    if (!client.Open({options->background, options->clientScaling}, error))
        return Fail(ExitFailure, error);
    FramePacer pacer(pixels, options->delayMicroseconds);
    while (!QuitSignalled() && !client.EndRequested()) {
        // Waits for an output to ask for a frame; once one has, only takes
        // what else has come.
        if (!client.Dispatch(pacer.WaitMilliseconds(client), error))
            return Fail(ExitFailure, error);
        if (!QuitSignalled() && !client.EndRequested())
            pacer.Step(client);
    }
    return 0;
}
