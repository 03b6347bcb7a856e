// The frame composer: each call draws one picture, from the clock, the trail
// effects, one batch of the generator and the projected sample ring.
#pragma once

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
