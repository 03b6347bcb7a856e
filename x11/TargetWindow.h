// The window the program draws on: its own, the root, $XSCREENSAVER_WINDOW
// or -window-id, with its visual's pixel layout.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "HackOptions.h"
#include "Stretch.h"

struct TargetWindow {
    Window window = 0;
    bool own = false;  // ours: input is ours too, and we destroy it
    Atom deleteWindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0, height = 0;
    PixelLayout layout{};
};

// Creates or finds the window and selects its events; on failure sets
// error to one line.
bool OpenTargetWindow(Display* display, const HackOptions& options, TargetWindow& target, std::string& error);

// The layout of 8-bit channels in a 32-bit pixel of this visual, or false.
bool LayoutOf(const Visual* visual, int depth, PixelLayout& layout);
