// The statistics line shown as the window's caption, shared by every front end.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CaptionSize = 128;

// Writes the caption for these values; the short form while framesRecorded
// <= 0.
void FormatCaption(char* out, std::size_t size, std::int32_t tries, std::int32_t seed, float sampleMin, float sampleMax,
                   std::int32_t framesRecorded);

// Writes the caption of the attractor on show.
void FormatAttractorCaption(char* out, std::size_t size);
