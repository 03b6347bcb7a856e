// The frame composer: one picture per call, from the clock, the trail
// effects, one batch of the generator and the projected sample ring.
#pragma once

// Single-precision sines and cosines of the frame's two rotation angles.
struct FrameAngles {
    float s1, c1, s2, c2;
};

void RenderFrame();

// The steps of RenderFrame, for tests and the benchmark.
FrameAngles ComputeFrameAngles(float time);
void CountFrameIntoAge();
