// The per-frame fade, blur and colour-shifted feedback of the picture.
#pragma once

#include <cstdint>

#include "FeedbackShift.h"

// Fades, blurs and feeds back the previous picture, with the fastest kernel
// this processor runs.
void ApplyTrailEffects(float a, float b);

// The straightforward form, the oracle of the fast kernels, and its passes.
void ApplyTrailEffectsReference(float a, float b);
void FadePixels();
void BlurHorizontally();
void BlurVertically();
FeedbackShift ComputeFeedbackShift(float a, float b);
void AddFeedback(FeedbackShift shift);

// Bytewise average rounded down, with no carry between bytes.
constexpr std::uint32_t AveragePixels(std::uint32_t x, std::uint32_t y)
{
    return (x & y) + (((x ^ y) >> 1) & 0x7F7F7F7Fu);
}
