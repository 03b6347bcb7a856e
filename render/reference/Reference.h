// The straightforward forms, written the way the rules read: the oracle
// that the fast forms and their kernels are tested against, word for word.
// Only the tests and the benchmark call them.
#pragma once

#include "FeedbackShift.h"
#include "RenderFrame.h"

void ApplyTrailEffectsReference(float a, float b);
void FadePixels();
void BlurHorizontally();
void BlurVertically();
void AddFeedback(FeedbackShift shift);

void PlotPointsReference(const FrameAngles& angles);
void RenderFrameReference();
