// The straightforward forms, written the way the rules read: the oracle
// that the fast forms and their kernels are tested against, word for word.
// The tests and the benchmark call them; the trail passes are the portable
// kernel set's too, so the core defines those (kernels/portable/Trail.cpp).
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
