// Puts a known picture on windows of odd sizes through the program's
// presenter, reads the windows back and checks where every picture pixel
// landed: with the server's scaling each window pixel must show a picture
// pixel under its footprint (today's stretch takes the one at its left or
// top edge, the server the one under its centre: the half-pixel
// convention), with the stretch exactly today's pixel. The scaled path
// is checked twice: with the picture copied into the shared image, and
// drawn in the image itself (the canvas the program's core draws in),
// where the intensity byte goes to the server unmasked.
//   scale_check scaled|stretched
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ErrorTrap.h"
#include "Presenter.h"
#include "TargetWindow.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

namespace {

// Red the row, green the column's low byte, blue its high bit.
std::uint32_t Named(int x, int y)
{
    return 0xEE000000u | static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x & 255) << 8 |
           static_cast<std::uint32_t>(x >> 8);
}

int Check(Display* display, int width, int height, bool scaled, bool onCanvas)
{
    HackOptions options;
    TargetWindow target;
    std::string error;
    if (!OpenTargetWindow(display, options, target, error)) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    XResizeWindow(display, target.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    target.width = width;
    target.height = height;
    Presenter presenter;
    if (!presenter.Open(display, target, scaled) || presenter.Scaled() != scaled) {
        std::printf("FAIL: %dx%d: no %s presenter\n", width, height, scaled ? "scaled" : "stretched");
        return 1;
    }
    std::vector<std::uint32_t> copied(FramePixels);
    std::uint32_t* picture = onCanvas ? presenter.Canvas() : copied.data();
    if (picture == nullptr) {
        std::printf("FAIL: %dx%d: no canvas\n", width, height);
        return 1;
    }
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            picture[y * FrameWidth + x] = Named(x, y);
    // Until the window is mapped and drawn, a read gives nothing.
    XImage* shot = nullptr;
    for (int attempt = 0; attempt < 50 && shot == nullptr; ++attempt) {
        presenter.Show(picture);
        XSync(display, False);
        shot = XGetImage(display, target.window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         AllPlanes, ZPixmap);
        if (shot != nullptr && XGetPixel(shot, 0, 0) != (Named(0, 0) & 0xFFFFFFu) && attempt < 49) {
            XDestroyImage(shot);
            shot = nullptr;
        }
    }
    int wrong = 0;
    for (int y = 0; y < height && shot != nullptr; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            const int sy = static_cast<int>((pixel >> 16) & 255);
            const int sx = static_cast<int>(((pixel >> 8) & 255) | (pixel & 1) << 8);
            // The picture pixels under the window pixel's footprint.
            const int firstX = x * FrameWidth / width, lastX = ((x + 1) * FrameWidth - 1) / width;
            const int firstY = y * FrameHeight / height, lastY = ((y + 1) * FrameHeight - 1) / height;
            const bool good = scaled ? sx >= firstX && sx <= lastX && sy >= firstY && sy <= lastY
                                     : sx == firstX && sy == firstY;
            if (!good && wrong++ < 3)
                std::printf("  %dx%d: (%d, %d) shows (%d, %d), not within (%d..%d, %d..%d)\n", width, height, x, y, sx,
                            sy, firstX, lastX, firstY, lastY);
        }
    if (shot == nullptr) {
        std::printf("FAIL: %dx%d: cannot read the window\n", width, height);
        return 1;
    }
    XDestroyImage(shot);
    presenter.Close();
    XDestroyWindow(display, target.window);
    std::printf("%s %dx%d: %s\n", onCanvas ? "scaled from the canvas" : scaled ? "scaled" : "stretched", width,
                height, wrong == 0 ? "every pixel in place" : "FAIL");
    return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "scaled") != 0 && std::strcmp(argv[1], "stretched") != 0))
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    InstallXErrorHandlers();
    const bool scaled = std::strcmp(argv[1], "scaled") == 0;
    int failures = 0;
    const int sizes[][2] = {{320, 240}, {641, 479}, {1, 1}, {1920, 1080}, {100, 77}, {333, 1000}};
    for (const auto& size : sizes) {
        failures += Check(display, size[0], size[1], scaled, false);
        if (scaled)
            failures += Check(display, size[0], size[1], scaled, true);
    }
    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
