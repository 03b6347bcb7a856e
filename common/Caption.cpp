// Caption formatting: "#tries [seed]" and, once recording, the bounds and age.
#include "Caption.h"

#include <cstdio>

#include "Attractor.h"

void FormatCaption(char* out, std::size_t size, std::int32_t tries, std::int32_t seed,
                   float sampleMin, float sampleMax, std::int32_t age)
{
    const auto hexSeed = static_cast<unsigned>(seed);
    if (age <= 0)
        std::snprintf(out, size, "#%d [%08X]", static_cast<int>(tries), hexSeed);
    else
        std::snprintf(out, size, "#%d [%08X] (%.3f ~ %.3f) %d", static_cast<int>(tries), hexSeed,
                      static_cast<double>(sampleMin), static_cast<double>(sampleMax), static_cast<int>(age));
}

void FormatAttractorCaption(char* out, std::size_t size)
{
    FormatCaption(out, size, attractor.tries, attractor.seed, attractor.sampleMin, attractor.sampleMax,
                  attractor.age);
}
