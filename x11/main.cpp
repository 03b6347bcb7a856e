// sinecloud for X11: an XScreenSaver hack that drives the core once per
// frame, stretches its picture over the window and names the window after
// the attractor's statistics.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Caption.h"
#include "Attractor.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "HackOptions.h"
#include "RenderFrame.h"
#include "Stretch.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitBadOption = 2;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;

alignas(64) std::uint32_t pixels[FramePixels];

volatile std::sig_atomic_t quitRequested = 0;

// Set while a request is expected to fail (probing a window id or a shared
// memory attach), so that its X error is noted instead of ending the program.
struct ErrorTrap {
    bool armed;
    bool caught;
    unsigned char code;
};
ErrorTrap errorTrap{};

struct Hack {
    Display* display;
    Window window;
    bool ownWindow;
    Atom deleteWindow;
    Visual* visual;
    int depth;
    PixelLayout layout;
    GC gc;
    XImage* image;
    XShmSegmentInfo shm;
    bool useShm;
    bool shmAttached;
    int width, height;
    char caption[CaptionSize];
};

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

int OnXError(Display* display, XErrorEvent* event)
{
    if (errorTrap.armed) {
        errorTrap.caught = true;
        errorTrap.code = event->error_code;
        return 0;
    }
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "sinecloud: X error: %s (request %d)\n", text, event->request_code);
    std::_Exit(ExitFailure);
}

int OnXIOError(Display*)
{
    // The server went away (a daemon's display closing): nothing is left to draw on.
    if (quitRequested)
        std::_Exit(0);
    std::fprintf(stderr, "sinecloud: lost the connection to the X server\n");
    std::_Exit(ExitFailure);
}

void OnSignal(int) { quitRequested = 1; }

void InstallSignalHandlers()
{
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal must cut a wait short
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The window layout of 8-bit channels in a 32-bit pixel, or false.
bool LayoutOf(const Visual* visual, int depth, PixelLayout& layout)
{
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    int shifts[3];
    for (int k = 0; k < 3; ++k) {
        const auto mask = static_cast<std::uint32_t>(masks[k]);
        if (mask == 0 || masks[k] > 0xFFFFFFFFul)
            return false;
        shifts[k] = std::countr_zero(mask);
        if ((mask >> shifts[k]) != 0xFFu)
            return false;
    }
    const auto colour = static_cast<std::uint32_t>(masks[0] | masks[1] | masks[2]);
    layout = {shifts[0], shifts[1], shifts[2], depth == 32 ? ~colour : 0u};
    return true;
}

void DestroyImage(Hack& hack)
{
    if (hack.image == nullptr)
        return;
    if (hack.shmAttached) {
        XShmDetach(hack.display, &hack.shm);
        XSync(hack.display, False);
        shmdt(hack.shm.shmaddr);
        hack.shmAttached = false;
        hack.image->data = nullptr;
    }
    XDestroyImage(hack.image);
    hack.image = nullptr;
}

// A shared-memory image where the server offers it, else a plain one. The
// segment is marked for removal as soon as both sides have attached it.
bool CreateShmImage(Hack& hack)
{
    hack.image = XShmCreateImage(hack.display, hack.visual, static_cast<unsigned>(hack.depth), ZPixmap, nullptr,
                                 &hack.shm, static_cast<unsigned>(hack.width), static_cast<unsigned>(hack.height));
    if (hack.image == nullptr)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(hack.image->bytes_per_line) * hack.height;
    hack.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (hack.shm.shmid < 0) {
        XDestroyImage(hack.image);
        hack.image = nullptr;
        return false;
    }
    hack.shm.shmaddr = hack.image->data = static_cast<char*>(shmat(hack.shm.shmid, nullptr, 0));
    hack.shm.readOnly = False;
    errorTrap = {true, false, 0};
    const bool attached = hack.shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(hack.display, &hack.shm);
    XSync(hack.display, False);
    errorTrap.armed = false;
    shmctl(hack.shm.shmid, IPC_RMID, nullptr);
    if (!attached || errorTrap.caught) {
        if (hack.shm.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(hack.shm.shmaddr);
        hack.image->data = nullptr;
        XDestroyImage(hack.image);
        hack.image = nullptr;
        return false;
    }
    hack.shmAttached = true;
    return true;
}

bool CreateImage(Hack& hack)
{
    DestroyImage(hack);
    if (hack.useShm && CreateShmImage(hack))
        return true;
    hack.useShm = false;
    hack.image = XCreateImage(hack.display, hack.visual, static_cast<unsigned>(hack.depth), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(hack.width), static_cast<unsigned>(hack.height), 32, 0);
    if (hack.image == nullptr)
        return false;
    hack.image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(hack.image->bytes_per_line),
                                                      static_cast<std::size_t>(hack.height)));
    return hack.image->data != nullptr;
}

// Shows the picture stretched over the window, and the caption as its name.
void ShowFrame(Hack& hack, const std::string& overlay)
{
    if (hack.image == nullptr || hack.image->bits_per_pixel != 32)
        return;
    StretchPicture(frameBuffer, reinterpret_cast<std::uint32_t*>(hack.image->data), hack.width, hack.height,
                   hack.image->bytes_per_line / 4, hack.layout);
    if (hack.shmAttached)
        XShmPutImage(hack.display, hack.window, hack.gc, hack.image, 0, 0, 0, 0, static_cast<unsigned>(hack.width),
                     static_cast<unsigned>(hack.height), False);
    else
        XPutImage(hack.display, hack.window, hack.gc, hack.image, 0, 0, 0, 0, static_cast<unsigned>(hack.width),
                  static_cast<unsigned>(hack.height));
    if (!overlay.empty()) {
        XSetForeground(hack.display, hack.gc, 0xFFFFFFFFul);
        XDrawString(hack.display, hack.window, hack.gc, 8, hack.height - 10, overlay.c_str(),
                    static_cast<int>(overlay.size()));
    }
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    if (std::strcmp(caption, hack.caption) != 0) {
        std::memcpy(hack.caption, caption, sizeof caption);
        XStoreName(hack.display, hack.window, caption);
    }
    // The shared image is rewritten next frame: let the server finish first.
    XSync(hack.display, False);
}

// Handles queued events; returns false when the program should end.
bool HandleEvents(Hack& hack)
{
    while (XPending(hack.display) > 0) {
        XEvent event;
        XNextEvent(hack.display, &event);
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == hack.window &&
                (event.xconfigure.width != hack.width || event.xconfigure.height != hack.height)) {
                hack.width = event.xconfigure.width;
                hack.height = event.xconfigure.height;
                if (!CreateImage(hack))
                    return false;
            }
            break;
        case KeyPress:
            if (hack.ownWindow) {
                char text[8];
                KeySym key = NoSymbol;
                XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
                if (key == XK_q || key == XK_Q || key == XK_Escape)
                    return false;
            }
            break;
        case ClientMessage:
            if (hack.ownWindow && static_cast<Atom>(event.xclient.data.l[0]) == hack.deleteWindow)
                return false;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == hack.window) {
                hack.window = 0;
                return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// Waits until the deadline, or less when an event or a signal arrives.
void WaitUntil(Hack& hack, std::int64_t deadline)
{
    while (!quitRequested && XPending(hack.display) == 0) {
        const std::int64_t left = deadline - Now(CLOCK_MONOTONIC);
        if (left <= 0)
            return;
        pollfd fd{ConnectionNumber(hack.display), POLLIN, 0};
        const int milliseconds = static_cast<int>((left + 999999) / 1000000);
        if (poll(&fd, 1, milliseconds) < 0 && errno != EINTR)
            return;
    }
}

int OpenWindow(Hack& hack, const HackOptions& options)
{
    Display* display = hack.display;
    const int screen = DefaultScreen(display);
    std::uint64_t id = options.windowId;
    if (options.mode == WindowMode::Root) {
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        id = RootWindow(display, screen);
        if (named != nullptr && *named != '\0' && !ParseWindowId(named, id))
            return Fail(ExitFailure, std::string("XSCREENSAVER_WINDOW: '") + named + "' is not a window id");
    }
    if (options.mode == WindowMode::Own) {
        hack.ownWindow = true;
        hack.window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0,
                                          BlackPixel(display, screen), BlackPixel(display, screen));
        hack.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, hack.window, &hack.deleteWindow, 1);
        XClassHint hint{const_cast<char*>("sinecloud"), const_cast<char*>("Sinecloud")};
        XSetClassHint(display, hack.window, &hint);
        XSelectInput(display, hack.window, KeyPressMask | StructureNotifyMask | ExposureMask);
        XMapWindow(display, hack.window);
    } else {
        hack.window = static_cast<Window>(id);
    }
    XWindowAttributes attributes{};
    errorTrap = {true, false, 0};
    const Status found = XGetWindowAttributes(display, hack.window, &attributes);
    XSync(display, False);
    errorTrap.armed = false;
    if (found == 0 || errorTrap.caught) {
        char text[64];
        std::snprintf(text, sizeof text, "window 0x%lx does not exist", static_cast<unsigned long>(hack.window));
        hack.window = 0;
        return Fail(ExitFailure, text);
    }
    if (!hack.ownWindow)
        XSelectInput(display, hack.window, StructureNotifyMask | ExposureMask);
    hack.visual = attributes.visual;
    hack.depth = attributes.depth;
    hack.width = attributes.width;
    hack.height = attributes.height;
    if (!LayoutOf(hack.visual, hack.depth, hack.layout) || (hack.depth != 24 && hack.depth != 32))
        return Fail(ExitFailure, "the window's visual is not 24- or 32-bit true colour");
    hack.gc = XCreateGC(display, hack.window, 0, nullptr);
    int major = 0, minor = 0;
    Bool sharedPixmaps = False;
    hack.useShm = XShmQueryVersion(display, &major, &minor, &sharedPixmaps) != 0;
    if (!CreateImage(hack))
        return Fail(ExitFailure, "cannot create the picture's image");
    return 0;
}

void CloseHack(Hack& hack)
{
    if (hack.display == nullptr)
        return;
    DestroyImage(hack);
    if (hack.gc != nullptr)
        XFreeGC(hack.display, hack.gc);
    if (hack.ownWindow && hack.window != 0)
        XDestroyWindow(hack.display, hack.window);
    XCloseDisplay(hack.display);
    hack.display = nullptr;
}

// Frame rate and the share of one core, over the last second or so.
struct FpsMeter {
    std::int64_t wallStart, cpuStart;
    int frames;
    std::string text;
};

void CountFrame(FpsMeter& meter)
{
    ++meter.frames;
    const std::int64_t wall = Now(CLOCK_MONOTONIC);
    if (wall - meter.wallStart < NanosecondsPerSecond)
        return;
    const std::int64_t cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const double seconds = static_cast<double>(wall - meter.wallStart) / NanosecondsPerSecond;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f fps, %.0f%% of a core", meter.frames / seconds,
                  100.0 * static_cast<double>(cpu - meter.cpuStart) / static_cast<double>(wall - meter.wallStart));
    meter = {wall, cpu, 0, text};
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
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0')
        return Fail(ExitFailure, "DISPLAY is not set: no X display to draw on");
    InstallSignalHandlers();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);

    Hack hack{};
    hack.display = XOpenDisplay(nullptr);
    if (hack.display == nullptr)
        return Fail(ExitFailure, std::string("cannot open display '") + displayName + "'");
    if (const int status = OpenWindow(hack, *options); status != 0) {
        CloseHack(hack);
        return status;
    }

    frameBuffer = pixels;
    if (options->counterGiven)
        counterSequence = {true, options->counterStart, options->counterStep};
    const std::int64_t delay = static_cast<std::int64_t>(options->delayMicroseconds) * 1000;
    FpsMeter meter{Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID), 0, ""};
    std::int64_t deadline = Now(CLOCK_MONOTONIC);
    while (!quitRequested && HandleEvents(hack)) {
        timeValue = NextTimeValue(Now(CLOCK_MONOTONIC), NanosecondsPerSecond, timeValue);
        RenderFrame();
        if (options->showFps)
            CountFrame(meter);
        ShowFrame(hack, options->showFps ? meter.text : std::string());
        // Paced from the start of each frame; a late frame does not try to catch up.
        deadline = std::max(deadline + delay, Now(CLOCK_MONOTONIC));
        if (delay > 0)
            WaitUntil(hack, deadline);
    }
    CloseHack(hack);
    return 0;
}
