// Caption formatting: "#tries [seed]" and, once recording, the bounds and
// the frames recorded.
#include "Caption.h"

#include <cstdio>

#include "sinecloud/Core.h"

void FormatCaption(char* out, std::size_t size, std::int32_t tries, std::int32_t seed, float sampleMin, float sampleMax,
                   std::int32_t framesRecorded)
{
    // The seed is printed as its 32 bits, so a negative one still gives eight hex digits: -1 shows
    // as FFFFFFFF.
    const auto hexSeed = static_cast<unsigned>(seed);
    // In both forms snprintf cuts the text to size and, for a size above 0, ends it with a NUL, so
    // a small buffer shortens the caption.
    if (framesRecorded <= 0)
        std::snprintf(out, size, "#%d [%08X]", static_cast<int>(tries), hexSeed);
    else
        std::snprintf(out, size, "#%d [%08X] (%.3f ~ %.3f) %d", static_cast<int>(tries), hexSeed,
                      static_cast<double>(sampleMin), static_cast<double>(sampleMax), static_cast<int>(framesRecorded));
}

void FormatAttractorCaption(char* out, std::size_t size)
{
    const sinecloud::ShownAttractor shown = sinecloud::AttractorOnShow();
    FormatCaption(out, size, shown.tries, static_cast<std::int32_t>(shown.seed), shown.sampleMin, shown.sampleMax,
                  shown.framesRecorded);
}
