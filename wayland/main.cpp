// sinecloud for Wayland: a saver (the overlay layer, ending on input), a
// live wallpaper (the background layer) on every output of a compositor
// with layer-shell, or a lock screen (ext-session-lock-v1).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FramePacer.h"
#include "KernelsVariable.h"
#include "LayerClient.h"
#include "LockScreen.h"
#include "Process.h"
#include "Signals.h"
#include "WaylandOptions.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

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
    if (options->counterGiven)
        sinecloud::UseCounterSequence(options->counterStart, options->counterStep);
    if (options->lock)
        return RunLock(*options, pixels, error) ? 0 : Fail(ExitFailure, error);

    InstallQuitSignalHandlers();
    LayerClient client;
    if (!client.Open({options->background, options->compositorScaling}, error))
        return Fail(ExitFailure, error);
    FramePacer pacer(pixels, options->delayMicroseconds);
    while (!QuitSignalled() && !client.EndRequested()) {
        // Every wait is a wait for events, the saver's input among them: for
        // an output to ask for a frame, and then for the frame's deadline
        // (a signal cuts it short).
        if (!client.Dispatch(pacer.WaitMilliseconds(client), error))
            return Fail(ExitFailure, error);
        if (!QuitSignalled() && !client.EndRequested())
            pacer.Step(client);
    }
    return 0;
}
