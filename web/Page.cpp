// The page's side of the core, called from sinecloud-page.js: the counter,
// the frames and the clock from the address, one frame at a time as the
// core's words (and as RGBA where the canvas needs them), the statistics
// line, and the recipe of the frame on show for a saved picture
// (sinecloud-save.js deflates its state and writes the PNG).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Caption.h"
#include "CommonOptions.h"
#include "FrameClock.h"
#include "Recipe.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

// What the address asks for, read by the same rows and number syntax as
// the render tool's options.
struct PageSettings {
    bool counterGiven = false;
    std::uint64_t counterStart = 0;
    std::uint64_t counterStep = 0;
    int frames = 0;  // 0: without end
    bool fixedClock = false;
    float timeStep = 0;
};

const Option<PageSettings> PageOptions[] = {
    CounterOption<PageSettings>("the counter values the generator reads, in turn"),
    FramesOption<PageSettings>("exactly N frames, then it stops"),
    {"time-step", "S", "a fixed clock, S more each frame", DecimalExpected,
     [](PageSettings& s, std::string_view v) {
         s.fixedClock = true;
         return ParseDecimalFloat(v, s.timeStep);
     }},
};
constexpr int PageOptionRows = sizeof PageOptions / sizeof PageOptions[0];
const OptionStyle PageStyle = {"sinecloud.html", "", "", false, false, 0};

struct PageState {
    alignas(64) std::uint32_t pixels[FramePixels];
    alignas(16) std::uint32_t rgba[FramePixels];
    char caption[CaptionSize];
    // A query value, copied in by the script: longer than any value a row
    // takes (START:STEP of two of the longest numbers), so that what does
    // not fit is refused.
    char value[2 * LongestNumberText + 2];
    std::string message;
    PageSettings settings;
    float time;  // the last frame's clock
    FrameClock clock;
};
PageState page{};
RecipeRecorder recipe;
// The recipe of the frame on show, as PageRecipe last made it.
struct SavedRecipe {
    std::vector<unsigned char> head, state;
    std::string name;
};
SavedRecipe saved;

}  // namespace

extern "C" {

// The query's keys the page reads, which the script looks up in turn.
EMSCRIPTEN_KEEPALIVE int PageOptionCount() { return PageOptionRows; }

EMSCRIPTEN_KEEPALIVE const char* PageOptionName(int row)
{
    return row >= 0 && row < PageOptionRows ? PageOptions[row].name : "";
}

// Where the script writes a value, at most this many bytes with a NUL.
EMSCRIPTEN_KEEPALIVE char* PageValue() { return page.value; }
EMSCRIPTEN_KEEPALIVE int PageValueCapacity() { return sizeof page.value; }

// Reads the value of the row's key: its first length bytes are in
// PageValue, wholeLength is how long it is in the address. 0, with the
// line in PageMessage, when it is refused.
EMSCRIPTEN_KEEPALIVE int PageSetOption(int row, int length, int wholeLength)
{
    if (row < 0 || row >= PageOptionRows || length < 0 || static_cast<std::size_t>(length) >= sizeof page.value)
        return 0;
    const Option<PageSettings>& option = PageOptions[row];
    const std::string_view value(page.value, static_cast<std::size_t>(length));
    // What does not fit is longer than any value, and not read at all.
    if (wholeLength > length || !option.parse(page.settings, value)) {
        const OptionText text{option.name, option.value, option.help, option.expected, option.needs};
        page.message = BadValueMessage(text, PageStyle, value, static_cast<std::size_t>(std::max(wholeLength, length)));
        return 0;
    }
    return 1;
}

// Once the options are read: refuses a fixed clock that overflows within
// the frames, as the render tool does, and starts the counter.
EMSCRIPTEN_KEEPALIVE int PageStart()
{
    const PageSettings& s = page.settings;
    if (s.fixedClock) {
        if (const int frame = ClockOverflowFrame(0, s.timeStep, s.frames); frame != 0) {
            page.message = "time-step: the clock overflows at frame " + std::to_string(frame) +
                (s.frames != 0 ? " of " + std::to_string(s.frames) : std::string());
            return 0;
        }
    }
    if (s.counterGiven)
        sinecloud::UseCounterSequence(s.counterStart, s.counterStep);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* PageMessage() { return page.message.c_str(); }

// The frames to draw, 0 without end.
EMSCRIPTEN_KEEPALIVE int PageFrames() { return page.settings.frames; }

// The next frame, its clock the page's time in milliseconds unless fixed,
// as the core's words (blue, green, red, intensity bytes), which a WebGL
// canvas takes as they are.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* PageFrame(double milliseconds)
{
    if (page.settings.fixedClock)
        page.time = page.time + page.settings.timeStep;
    else
        page.time = NextTimeValue(page.clock, static_cast<std::int64_t>(milliseconds * 1000), 1000000, page.time);
    sinecloud::DrawFrame(page.pixels, page.time);
    recipe.AfterFrame(page.pixels, page.time);
    return page.pixels;
}

// The frame on show as RGBA bytes, for a 2D canvas and the saved picture:
// a word a pixel, which the SIMD128 module's compiler takes four at once
// (WebAssembly is little-endian: red is the word's low byte).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageRgba()
{
    for (int i = 0; i < FramePixels; ++i) {
        const std::uint32_t word = page.pixels[i];
        page.rgba[i] = 0xFF000000u | (word & 0xFF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
    }
    return reinterpret_cast<const std::uint8_t*>(page.rgba);
}

// The recipe of the frame on show: PageRecipe makes it and returns the
// saved file's name; its head (the chunk's fields before the state) and
// its state (to deflate) are then at these addresses and sizes.
EMSCRIPTEN_KEEPALIVE const char* PageRecipe()
{
    const Recipe& current = recipe.Current();
    saved.head = RecipeHead(current);
    saved.state = RecipeState(current);
    saved.name = SavedPictureName(current);
    return saved.name.c_str();
}
EMSCRIPTEN_KEEPALIVE const unsigned char* PageRecipeHead() { return saved.head.data(); }
EMSCRIPTEN_KEEPALIVE int PageRecipeHeadSize() { return static_cast<int>(saved.head.size()); }
EMSCRIPTEN_KEEPALIVE const unsigned char* PageRecipeState() { return saved.state.data(); }
EMSCRIPTEN_KEEPALIVE int PageRecipeStateSize() { return static_cast<int>(saved.state.size()); }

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
