// The page's side of the core, called from sinecloud-page.js: the counter
// and the clock from the address, one frame at a time as RGBA for the
// canvas, and the statistics line.
#include <emscripten/emscripten.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Caption.h"
#include "FrameClock.h"
#include "Numbers.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameBytes;
using sinecloud::FramePixels;

namespace {

struct PageState {
    alignas(64) std::uint32_t pixels[FramePixels];
    std::uint8_t rgba[FrameBytes];
    char caption[CaptionSize];
    bool fixedClock;
    float timeStep;
    float time;  // the last frame's clock
    FrameClock clock;
};
PageState page{};

}  // namespace

extern "C" {

// ?counter=START:STEP, as the other front ends' --counter reads it.
EMSCRIPTEN_KEEPALIVE int PageSetCounter(const char* text)
{
    std::uint64_t start = 0, step = 0;
    if (!ParseCounterSequence(text, start, step))
        return 0;
    sinecloud::UseCounterSequence(start, step);
    return 1;
}

// ?time-step=S: a fixed clock from 0, S more each frame, as the render
// tool's --time-step (and its number syntax).
EMSCRIPTEN_KEEPALIVE int PageSetTimeStep(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const float step = std::strtof(text, &end);
    if (*text == '\0' || *end != '\0' || !std::isfinite(step) || (errno != 0 && errno != ERANGE))
        return 0;
    page.fixedClock = true;
    page.timeStep = step;
    return 1;
}

// The next frame, its clock the page's time in milliseconds unless fixed,
// as RGBA bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageFrame(double milliseconds)
{
    if (page.fixedClock)
        page.time = page.time + page.timeStep;
    else
        page.time = NextTimeValue(page.clock, static_cast<std::int64_t>(milliseconds * 1000), 1000000, page.time);
    sinecloud::DrawFrame(page.pixels, page.time);
    for (int i = 0; i < FramePixels; ++i) {
        const Rgb rgb = RgbOf(page.pixels[i]);
        page.rgba[4 * i] = rgb.red;
        page.rgba[4 * i + 1] = rgb.green;
        page.rgba[4 * i + 2] = rgb.blue;
        page.rgba[4 * i + 3] = 255;
    }
    return page.rgba;
}

EMSCRIPTEN_KEEPALIVE const char* PageCaption()
{
    FormatAttractorCaption(page.caption, sizeof page.caption);
    return page.caption;
}

// The seed of the attractor on show, which a counter of START = seed and
// STEP = 0 draws first from a fresh start; -1 while none is.
EMSCRIPTEN_KEEPALIVE double PageShownSeed()
{
    const sinecloud::ShownAttractor shown = sinecloud::AttractorOnShow();
    if (!shown.recording)
        return -1;
    return static_cast<double>(shown.seed);
}
}
