// The per-frame fade, blur and colour-shifted feedback of the picture.
#pragma once

#include <cstdint>

struct FeedbackShift {
    int row;
    int column;
};

void ApplyTrailEffects(float a, float b);

// The passes one by one, for tests and the benchmark.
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
