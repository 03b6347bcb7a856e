// The straightforward forms, step by step as docs/exactness.md describes them: the oracle
// that the fast forms and their kernels are tested against, word for word.
// The tests and the benchmark call them; no shipped program has them.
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
