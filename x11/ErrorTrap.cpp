#include "ErrorTrap.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Signals.h"

namespace {

struct TrapState {
    bool armed;
    bool caught;
    Window watched;
    XID watchedPicture;
    bool watchedGone;
};
TrapState trap{};

int OnXError(Display* display, XErrorEvent* event)
{
    if (trap.armed) {
        trap.caught = true;
        return 0;
    }
    // A host destroys the window it lent us (a preview closing, the daemon
    // unblanking): the next request on it fails before its DestroyNotify
    // may have been read.
    if (trap.watched != 0 && event->resourceid == trap.watched &&
        (event->error_code == BadWindow || event->error_code == BadDrawable)) {
        trap.watchedGone = true;
        return 0;
    }
    // The RENDER picture of the window goes with it; its errors (BadPicture,
    // an extension error code) name the picture.
    if (trap.watchedPicture != 0 && event->resourceid == trap.watchedPicture) {
        trap.watchedGone = true;
        return 0;
    }
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "sinecloud: X error: %s (request %d)\n", text, event->request_code);
    std::_Exit(1);
}

int OnXIOError(Display*)
{
    // The server went away (a daemon's display closing): nothing is left to draw on.
    if (QuitSignalled() || trap.watchedGone)
        std::_Exit(0);
    std::fprintf(stderr, "sinecloud: lost the connection to the X server\n");
    std::_Exit(1);
}

}  // namespace

void InstallXErrorHandlers()
{
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

void WatchWindow(Window window) { trap.watched = window; }
void WatchPicture(XID picture) { trap.watchedPicture = picture; }
bool WatchedWindowGone() { return trap.watchedGone; }
void NoteWatchedWindowGone() { trap.watchedGone = true; }

ScopedErrorTrap::ScopedErrorTrap(Display* display) : display_(display)
{
    // Earlier requests' errors are not this trap's.
    XSync(display_, False);
    trap.armed = true;
    trap.caught = false;
}

ScopedErrorTrap::~ScopedErrorTrap()
{
    XSync(display_, False);
    trap.armed = false;
}

bool ScopedErrorTrap::Caught()
{
    XSync(display_, False);
    return trap.caught;
}
