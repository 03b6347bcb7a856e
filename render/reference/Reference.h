// The straightforward forms: the oracle that the fast forms and their
// kernels are tested against, word for word, on the picture frameBuffer
// points at (the trail passes on the words they are given). The tests and
// the benchmark call them; they build on the core, which never calls them.
#pragma once

#include <cstdint>

#include "FeedbackShift.h"
#include "RenderFrame.h"

void ApplyTrailEffectsReference(float a, float b);
void FadePixels(std::uint32_t* words);
void BlurHorizontally(std::uint32_t* words);
void BlurVertically(std::uint32_t* words);
void AddFeedback(std::uint32_t* words, FeedbackShift shift);

void PlotPointsReference(const FrameAngles& angles);
void RenderFrameReference();
