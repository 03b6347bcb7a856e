// The frame composer: one picture per call, from the clock, the trail
// effects, one batch of the generator and the projected sample ring.
#pragma once

#include <cstdint>

// Single-precision sines and cosines of the frame's two rotation angles.
struct FrameAngles {
    float s1, c1, s2, c2;
};

void RenderFrame();

// The steps of RenderFrame, for tests and the benchmark.
FrameAngles ComputeFrameAngles(float time);
void PlotPoints(const FrameAngles& angles);
void CountFrameIntoAge();
void PlotTap(std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green);

// PlotTap as the fast plotter blends it, as one word.
void PlotTapAsWord(std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green);

// The straightforward forms, the oracle of the fast ones.
void PlotPointsReference(const FrameAngles& angles);
void RenderFrameReference();
