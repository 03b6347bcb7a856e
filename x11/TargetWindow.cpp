/*
 * Settles which window to draw on, checks with the server that it exists, and records its size,
 * depth and pixel layout in the target. Only a window made here is marked as own, which decides
 * whether the program handles its keys and destroys it at the end.
 */
#include "TargetWindow.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "ErrorTrap.h"

bool LayoutOf(const Visual* visual, int depth, PixelLayout& layout)
{
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    int shifts[3];
    for (int k = 0; k < 3; ++k) {
        const auto mask = static_cast<std::uint32_t>(masks[k]);
        // A zero mask must be turned away first: its count of trailing zeros is 32, and shifting a
        // 32-bit value by that much is undefined.
        if (mask == 0 || masks[k] > 0xFFFFFFFFul)
            return false;
        shifts[k] = std::countr_zero(mask);
        // Red at 0xFF0000 gives shift 16 and leaves 0xFF, which passes; a ten-bit channel at
        // 0x3FF00000 leaves 0x3FF and is refused.
        if ((mask >> shifts[k]) != 0xFFu)
            return false;
    }
    const auto colour = static_cast<std::uint32_t>(masks[0] | masks[1] | masks[2]);
    // With the masks covering 0xFFFFFF, a depth-32 window gets 0xFF000000 set in its pixels,
    // making them opaque.
    layout = {shifts[0], shifts[1], shifts[2], depth == 32 ? ~colour : 0u};
    return true;
}

namespace {

Window CreateOwnWindow(Display* display, TargetWindow& target)
{
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    // With this protocol set, closing the window arrives as a ClientMessage carrying the atom,
    // which HandleEvents compares with the one kept here.
    target.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &target.deleteWindow, 1);
    XClassHint hint{const_cast<char*>("sinecloud"), const_cast<char*>("Sinecloud")};
    XSetClassHint(display, window, &hint);
    // Events are selected before mapping so that the first exposure and size change are reported.
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);
    return window;
}

}  // namespace

bool OpenTargetWindow(Display* display, const HackOptions& options, TargetWindow& target, std::string& error)
{
    std::uint64_t id = options.windowId;
    if (options.mode == WindowMode::Root) {
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        // The root window stands unless the variable holds some text.
        id = RootWindow(display, DefaultScreen(display));
        if (named != nullptr && *named != '\0' && !ParseWindowId(named, id)) {
            error = std::string("XSCREENSAVER_WINDOW: '") + named + "' is not a window id";
            return false;
        }
    }
    target.own = options.mode == WindowMode::Own;
    target.window = target.own ? CreateOwnWindow(display, target) : static_cast<Window>(id);

    XWindowAttributes attributes{};
    bool found = false;
    {
        ScopedErrorTrap trap(display);
        found = XGetWindowAttributes(display, target.window, &attributes) != 0;
        // Events of a window lent to us: its size, and its destruction.
        if (found && !target.own)
            XSelectInput(display, target.window, StructureNotifyMask | ExposureMask);
        // XSelectInput gets no reply, so a failure shows only once Caught has waited for the
        // server.
        found = found && !trap.Caught();
    }
    if (!found) {
        char text[64];
        std::snprintf(text, sizeof text, "window 0x%lx does not exist", static_cast<unsigned long>(target.window));
        error = text;
        // Clearing the id keeps Hack's destructor from destroying a window that was not found.
        target.window = 0;
        return false;
    }
    target.visual = attributes.visual;
    target.depth = attributes.depth;
    target.width = attributes.width;
    target.height = attributes.height;
    if (!LayoutOf(target.visual, target.depth, target.layout) || (target.depth != 24 && target.depth != 32)) {
        error = "the window's visual is not 24- or 32-bit true colour";
        return false;
    }
    return true;
}
