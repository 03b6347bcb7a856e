// A poster of the attractor on show: many more iterations of its orbit than
// a frame has, rotated and projected as the saver's frame at the same time,
// accumulated into a density image of the poster's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sinecloud/Core.h"

using sinecloud::FrameAngles;

// The longest orbit a poster takes.
constexpr std::int64_t MostPosterIterations = 10'000'000'000;

struct PosterSettings {
    int width, height;
    std::int64_t iterations;
    int depth;  // 8 or 16 bits a channel
    FrameAngles angles;
    bool progress;  // on stderr, for a person at a terminal
};

// Iterates the current attractor's main orbit from its current state (on
// every core, see Poster.cpp) and writes the poster as a PNG; false with
// error set when it cannot be drawn (as when memory is short) or written.
bool WritePoster(const PosterSettings& settings, std::FILE* out, std::string& error);
