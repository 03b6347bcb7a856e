// X errors, in one place. An error during a ScopedErrorTrap is noted, not
// fatal (probing a window id); an error about the watched window after it
// is gone means the preview has ended; any other error ends the program.
#pragma once

#include <X11/Xlib.h>

// Installs the handlers; call once after opening the display.
void InstallXErrorHandlers();

// The window the program draws on, and a RENDER picture of it: errors
// saying either no longer exists end the program quietly, as the window's
// DestroyNotify does.
void WatchWindow(Window window);
void WatchPicture(XID picture);
bool WatchedWindowGone();
void NoteWatchedWindowGone();

class ScopedErrorTrap {
public:
    explicit ScopedErrorTrap(Display* display);
    ~ScopedErrorTrap();
    ScopedErrorTrap(const ScopedErrorTrap&) = delete;
    ScopedErrorTrap& operator=(const ScopedErrorTrap&) = delete;

    // Waits for the server to answer what was sent so far; whether any of
    // it failed.
    bool Caught();

private:
    Display* display_;
};

