// The point plotter: projects the ring's points and blends their taps,
// through the chosen kernels.
#pragma once

#include "RenderFrame.h"

void PlotPoints(const FrameAngles& angles);
