// The frame composer: each call draws one picture, from the clock, the trail
// effects, one batch of the generator and the projected sample ring.
#pragma once

#include <cstdint>

#include "Attractor.h"
#include "FrameBuffer.h"

// Single-precision sines and cosines of the frame's two rotation angles.
struct FrameAngles {
    float s1, c1, s2, c2;
};

void RenderFrame();

// Steps of RenderFrame, which the poster, the tests and the benchmark call
// too: the frame's angles from the time, and the frame counted into the
// attractor's age (which ends it after its last frame).
FrameAngles ComputeFrameAngles(float time);
void CountFrameIntoAge();

// What the frames after a reset start from, besides their clock: the
// picture and the ring as the frame of the reset left them (the ring as
// the reset found it, since nothing records in the rest of that frame), and
// the reset's seed, iteration and count of tries.
struct ResetState {
    alignas(64) std::uint32_t picture[FramePixels];
    SampleRing ring;
    std::int32_t seed;
    std::int32_t iteration;
    std::int32_t tries;
};
// Copies the core's state after the frame that reset the attractor on show
// (the frame after which AttractorFramesShown() is 1).
void CopyResetState(ResetState& state);
// Makes the core as it was after that frame, the picture in frameBuffer.
void RestoreResetState(const ResetState& state);
