// The X11 program's frames in its own window on the Xvfb display, saved
// through its save path (the recipe it records and its frame saver, at the
// scale its window gives) at chosen frames since each attractor's reset, on
// the clock the case names; save_table.sh replays every file it wrote.
//   save_table even|uneven [INIT_FRAME]
// even: 70/30 units a frame from 0. uneven: the program's own clock over a
// counter of nanoseconds three days after boot, frames 25 to 45 ms apart
// with pauses of 0.4 s, 3 s and a minute, as a busy or idle desk gives them.
// INIT_FRAME: 307200 bytes the picture starts from instead of black.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "FrameClock.h"
#include "FrameSaver.h"
#include "HackOptions.h"
#include "Presenter.h"
#include "Recipe.h"
#include "TargetWindow.h"
#include "sinecloud/Core.h"

using sinecloud::FrameBytes;
using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

namespace {

// Reset + 0, 1, 5, 11, 100 and 250 frames.
constexpr int SavedFrames[] = {1, 2, 6, 12, 101, 251};
// Run A's counter reaches its long-lived attractor after 23 rejections
// and shows 251 of its frames by this one.
constexpr int Frames = 305;
constexpr std::int64_t Second = 1000000000;

alignas(64) std::uint32_t pixels[FramePixels];

// The counter's reading before frame n (from 1) of the uneven case.
std::int64_t UnevenCount(int n)
{
    std::int64_t count = 3 * 86400 * Second + 123456789;
    for (int k = 1; k < n; ++k) {
        count += (25 + (k * 7919) % 21) * Second / 1000;  // 25 to 45 ms
        if (k % 37 == 0)
            count += 4 * Second / 10;
        if (k == 60)
            count += 3 * Second;
        if (k == 200)
            count += 60 * Second;
    }
    return count;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "save_table: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::string(argv[1]) != "even" && std::string(argv[1]) != "uneven"))
        return Fail("usage: save_table even|uneven [INIT_FRAME]");
    const bool uneven = std::string(argv[1]) == "uneven";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return Fail("cannot open the display");
    TargetWindow target;
    std::string error;
    Presenter presenter;
    if (!OpenTargetWindow(display, HackOptions{}, target, error) || !presenter.Open(display, target))
        return Fail("cannot open the window: " + error);
    std::uint32_t* canvas = presenter.Canvas();
    std::uint32_t* picture = canvas != nullptr ? canvas : pixels;
    if (argc > 2) {
        std::ifstream init(argv[2], std::ios::binary);
        if (!init.read(reinterpret_cast<char*>(picture), FrameBytes))
            return Fail(std::string("cannot read ") + argv[2]);
    }
    sinecloud::UseCounterSequence(0x12345678, 1000003);
    // The program's scale for its window.
    const int scale = std::clamp(std::min(target.width / FrameWidth, target.height / FrameHeight), 1, 8);
    RecipeRecorder recipe;
    FrameClock clock;
    float time = 0;
    for (int n = 1; n <= Frames; ++n) {
        time = uneven ? NextTimeValue(clock, UnevenCount(n), Second, time) : time + 70.0f / 30;
        sinecloud::DrawFrame(picture, time);
        recipe.AfterFrame(picture, time);
        presenter.Show(picture);
        XSync(display, False);
        const int shown = sinecloud::AttractorOnShow().framesShown;
        if (std::find(std::begin(SavedFrames), std::end(SavedFrames), shown) != std::end(SavedFrames)) {
            std::printf("reset at iteration %d: ", sinecloud::AttractorReset().iteration);
            std::fflush(stdout);
            FrameSaver saver;  // done when it goes
            saver.Request(static_cast<std::uint64_t>(n), scale, recipe.Current(), picture);
        }
    }
    presenter.Close();
    XCloseDisplay(display);
    return 0;
}
