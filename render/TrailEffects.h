// The per-frame fade, blur and colour-shifted feedback of the picture.
#pragma once

#include "FeedbackShift.h"

// Fades, blurs and feeds back the previous picture, with the chosen kernels.
void ApplyTrailEffects(float a, float b);

// Computes where the feedback pass takes its sources, from the frame's two
// sines.
FeedbackShift ComputeFeedbackShift(float a, float b);
