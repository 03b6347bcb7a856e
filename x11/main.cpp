// sinecloud for X11: an XScreenSaver hack that drives the core once per
// frame, stretches its picture over the window and names the window after
// the attractor's statistics.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Attractor.h"
#include "Caption.h"
#include "ErrorTrap.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "FrameRateMeter.h"
#include "HackOptions.h"
#include "KernelsVariable.h"
#include "OutputFile.h"
#include "Png.h"
#include "Presenter.h"
#include "RenderFrame.h"
#include "Signals.h"
#include "TargetWindow.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitBadOption = 2;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;

alignas(64) std::uint32_t pixels[FramePixels];

std::int64_t Now(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
}

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "sinecloud: %s\n", message.c_str());
    return code;
}

struct Hack {
    Display* display = nullptr;
    TargetWindow target;
    Presenter presenter;
    char caption[CaptionSize] = {};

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
    hack.presenter.Show(frameBuffer);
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

bool WriteFrame(const char* name, int scale, std::string& error)
{
    OutputFile file;
    if (!file.Resolve(name, error) || !file.Open(error))
        return false;
    if (!WritePng(file.Stream(), frameBuffer, scale, error)) {
        error = std::string(name) + ": " + error;
        return false;
    }
    return file.Finish(error) && file.Publish(error);
}

// Saves the frame as shown, enlarged by the largest whole factor (up to 8)
// the window holds, as sinecloud-<seed>-<frame>.png, the frame counted from
// the attractor's reset; prints its name and the render tool's command
// line that draws the same attractor up to this frame. A failure is one
// line on stderr, and the program goes on.
void SaveFrame(const TargetWindow& target)
{
    const auto seed = static_cast<unsigned>(static_cast<std::uint32_t>(attractor.seed));
    const int frames = AttractorFramesShown();
    const int scale = std::clamp(std::min(target.width / FrameWidth, target.height / FrameHeight), 1, 8);
    char name[64];
    std::snprintf(name, sizeof name, "sinecloud-%08X-%d.png", seed, frames);
    std::string error;
    if (!WriteFrame(name, scale, error)) {
        std::fprintf(stderr, "sinecloud: cannot save the frame: %s\n", error.c_str());
        return;
    }
    std::printf("saved %s\n", name);
    std::printf("sinecloud-render --counter 0x%08X:0 --frames %d --scale %d --png sinecloud-%08X-%d-render.png\n", seed,
                frames, scale, seed, frames);
    std::fflush(stdout);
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
                    SaveFrame(target);
                if (key == XK_n)
                    EndAttractor();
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
        const std::int64_t left = deadline - Now(CLOCK_MONOTONIC);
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
    std::string error;
    const auto options = ParseHackOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return Fail(ExitBadOption, error);
    if (options->help) {
        std::fputs(HackUsage, stdout);
        return 0;
    }
    if (!ApplyKernelsVariable(error))
        return Fail(ExitBadOption, error);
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
    frameBuffer = canvas != nullptr ? canvas : pixels;
    if (options->counterGiven)
        UseCounterSequence(options->counterStart, options->counterStep);
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    FrameRateMeter meter(Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID));
    std::int64_t deadline = Now(CLOCK_MONOTONIC);
    while (!QuitSignalled() && HandleEvents(hack)) {
        timeValue = NextTimeValue(Now(CLOCK_MONOTONIC), NanosecondsPerSecond, timeValue);
        RenderFrame();
        if (options->showFps)
            meter.CountFrame(Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID));
        ShowFrame(hack, options->showFps ? meter.Text() : std::string());
        // Paced from the start of each frame; a late frame does not try to catch up.
        deadline = std::max(deadline + delay, Now(CLOCK_MONOTONIC));
        if (delay > 0)
            WaitUntil(hack, deadline);
    }
    return 0;
}
