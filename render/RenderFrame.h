// The frame composer: each call draws one picture, from the clock, the trail
// effects, one batch of the generator and the projected sample ring.
#pragma once

#include "sinecloud/Core.h"

using sinecloud::ComputeFrameAngles;
using sinecloud::FrameAngles;

void RenderFrame();
