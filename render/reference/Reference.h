// The straightforward forms: the oracle that the fast forms and their
// kernels are tested against, word for word, on the picture frameBuffer
// points at. The tests and the benchmark call them; they build on the core
// (the trail passes are the portable kernel set's, kernels/portable/Trail.cpp),
// which never calls them.
#pragma once

#include "FeedbackShift.h"
#include "RenderFrame.h"

void ApplyTrailEffectsReference(float a, float b);

void PlotPointsReference(const FrameAngles& angles);
void RenderFrameReference();
