// sinecloud for X11: an XScreenSaver hack that drives the core once per
// frame, stretches its picture over the window and names the window after
// the attractor's statistics.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Caption.h"
#include "ErrorTrap.h"
#include "FrameClock.h"
#include "FrameRateMeter.h"
#include "FrameSaver.h"
#include "HackOptions.h"
#include "KernelsVariable.h"
#include "Presenter.h"
#include "Process.h"
#include "Recipe.h"
#include "Signals.h"
#include "TargetWindow.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

namespace {

alignas(64) std::uint32_t pixels[FramePixels];

struct Hack {
    Display* display = nullptr;
    TargetWindow target;
    Presenter presenter;
    char caption[CaptionSize] = {};
    std::uint32_t* picture = nullptr;  // the core's pixels
    float time = 0;  // the last frame's clock
    std::uint64_t frameSerial = 0;  // frames drawn since the start
    RecipeRecorder recipe;          // what the frame on show was drawn from
    FrameSaver saver;               // outlives the connection: saves finish after it closes

    ~Hack()
    {
        if (display == nullptr)
            return;
        presenter.Close();
        if (target.own && target.window != 0 && !WatchedWindowGone())
            XDestroyWindow(display, target.window);
        XCloseDisplay(display);
    }
};

// Shows the picture stretched over the window, and the caption as its name.
void ShowFrame(Hack& hack, const std::string& overlay)
{
    const TargetWindow& target = hack.target;
    hack.presenter.Show(hack.picture);
    if (!overlay.empty()) {
        XSetForeground(hack.display, hack.presenter.Gc(), 0xFFFFFFFFul);
        XDrawString(hack.display, target.window, hack.presenter.Gc(), 8, target.height - 10, overlay.c_str(),
                    static_cast<int>(overlay.size()));
    }
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    if (std::strcmp(caption, hack.caption) != 0) {
        std::memcpy(hack.caption, caption, sizeof caption);
        XStoreName(hack.display, target.window, caption);
    }
    // The shared image is rewritten next frame: let the server finish first.
    XSync(hack.display, False);
}

// Saves the frame as shown, enlarged by the largest whole factor (up to 8)
// the window holds, with its recipe, from which the render tool draws it
// again word for word.
void SaveFrame(Hack& hack)
{
    if (hack.frameSerial == 0)
        return;  // nothing is on show before the first frame
    const TargetWindow& target = hack.target;
    const int scale = std::clamp(std::min(target.width / FrameWidth, target.height / FrameHeight), 1, 8);
    hack.saver.Request(hack.frameSerial, scale, hack.recipe.Current(), hack.picture);
}

// Handles queued events; returns false when the program should end.
bool HandleEvents(Hack& hack)
{
    TargetWindow& target = hack.target;
    while (XPending(hack.display) > 0) {
        XEvent event;
        XNextEvent(hack.display, &event);
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == target.window &&
                (event.xconfigure.width != target.width || event.xconfigure.height != target.height)) {
                target.width = event.xconfigure.width;
                target.height = event.xconfigure.height;
                if (!hack.presenter.Resize())
                    return false;
            }
            break;
        case KeyPress:
            if (target.own) {
                char text[8];
                KeySym key = NoSymbol;
                XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
                if (key == XK_q || key == XK_Q || key == XK_Escape)
                    return false;
                if (key == XK_s)
                    SaveFrame(hack);
                if (key == XK_n)
                    sinecloud::EndAttractor();
            }
            break;
        case ClientMessage:
            if (target.own && static_cast<Atom>(event.xclient.data.l[0]) == target.deleteWindow)
                return false;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == target.window) {
                NoteWatchedWindowGone();
                return false;
            }
            break;
        default:
            break;
        }
    }
    return !WatchedWindowGone();
}

// Waits until the deadline, or less when an event or a signal arrives.
void WaitUntil(Hack& hack, std::int64_t deadline)
{
    while (!QuitSignalled() && XPending(hack.display) == 0) {
        const std::int64_t left = deadline - MonotonicNow();
        if (left <= 0)
            return;
        pollfd fd{ConnectionNumber(hack.display), POLLIN, 0};
        const int milliseconds = static_cast<int>((left + 999999) / 1000000);
        if (poll(&fd, 1, milliseconds) < 0 && errno != EINTR)
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    NameProgram("sinecloud");
    std::string error;
    if (!OpenClosedStandardStreams(error))
        return Fail(ExitFailure, error);
    // A message that cannot be written, to a closed pipe, fails as a write.
    signal(SIGPIPE, SIG_IGN);
    const auto options = ParseHackOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return Fail(ExitBadInput, error);
    if (options->help) {
        std::fputs(HackUsage().c_str(), stdout);
        return 0;
    }
    if (!ApplyKernelsVariable(error))
        return Fail(ExitBadInput, error);
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0')
        return Fail(ExitFailure, "DISPLAY is not set: no X display to draw on");
    InstallQuitSignalHandlers();

    Hack hack;
    hack.display = XOpenDisplay(nullptr);
    if (hack.display == nullptr)
        return Fail(ExitFailure, std::string("cannot open display '") + displayName + "'");
    InstallXErrorHandlers();
    TargetWindow& target = hack.target;
    if (!OpenTargetWindow(hack.display, *options, target, error))
        return Fail(ExitFailure, error);
    WatchWindow(target.window);
    if (!hack.presenter.Open(hack.display, target))
        return Fail(ExitFailure, "cannot create the picture's image");

    // The core draws in the shared image where it can, else here and the
    // presenter copies.
    std::uint32_t* canvas = hack.presenter.Canvas();
    hack.picture = canvas != nullptr ? canvas : pixels;
    if (options->counterGiven)
        sinecloud::UseCounterSequence(options->counterStart, options->counterStep);
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    FrameRateMeter meter(MonotonicNow(), ProcessorTimeNow());
    std::int64_t deadline = MonotonicNow();
    FrameClock clock;
    while (!QuitSignalled() && HandleEvents(hack)) {
        hack.time = NextTimeValue(clock, MonotonicNow(), NanosecondsPerSecond, hack.time);
        sinecloud::DrawFrame(hack.picture, hack.time);
        ++hack.frameSerial;
        hack.recipe.AfterFrame(hack.picture, hack.time);
        if (options->showFps)
            meter.CountFrame(MonotonicNow(), ProcessorTimeNow());
        ShowFrame(hack, options->showFps ? meter.Text() : std::string());
        // Paced from the start of each frame; a late frame does not try to catch up.
        deadline = std::max(deadline + delay, MonotonicNow());
        if (delay > 0)
            WaitUntil(hack, deadline);
    }
    return 0;
}
