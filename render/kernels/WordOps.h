// The trail's operations on one pixel word, written once for every form:
// the straightforward passes and the kernels' word-by-word steps. Internal
// linkage, so that a copy compiled for AVX2 never stands in for another.
#pragma once

#include <cstdint>

namespace {

constexpr std::uint32_t FadeMask = 0x0F0F0F0Fu;
constexpr std::uint32_t IntensityFadeMask = 0x0F000000u;
constexpr std::uint32_t FeedbackMask = 0x000F0F0Fu;

// Averages bytewise, rounded down, with no carry between bytes.
constexpr std::uint32_t AverageWords(std::uint32_t x, std::uint32_t y)
{
    return (x & y) + (((x ^ y) >> 1) & 0x7F7F7F7Fu);
}

// Takes about a sixteenth off every byte, the borrows running upward.
constexpr std::uint32_t FadeAllBytes(std::uint32_t w) { return w - (((w + FadeMask) >> 4) & FadeMask); }

// Fades the intensity byte a second time.
constexpr std::uint32_t FadeIntensity(std::uint32_t w)
{
    return w - (((w + IntensityFadeMask) >> 4) & IntensityFadeMask);
}

constexpr std::uint32_t FadeWord(std::uint32_t w) { return FadeIntensity(FadeAllBytes(w)); }

// Returns what a feedback source adds to its destination.
constexpr std::uint32_t FeedbackAmount(std::uint32_t source) { return ((source + 3) >> 12) & FeedbackMask; }

}  // namespace
