// The projection's constants, and the margins of its certified double form.
#pragma once

#include "sinecloud/Extended.h"

constexpr Extended DepthToShade = 0.57735027;
constexpr float ShadeScale = 192;
constexpr float ShadeAtCentre = 160;
constexpr float FocalFactor = 160;
constexpr float CentreColumn = 160;
constexpr float CentreRow = 120;
constexpr double CertifyMargin = 1e-9;
constexpr int MidpointMargin = 4096;  // units in the last place of the double quotient
constexpr double SmallestDepth = 0.125;
