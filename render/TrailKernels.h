// The fast trail-effect kernels, one per instruction set, and the choice
// between them. Each gives exactly the words of ApplyTrailEffectsReference.
#pragma once

#include <cstdint>

#include "Cpu.h"
#include "FeedbackShift.h"

void TrailPassesSse2(std::uint32_t* words, FeedbackShift shift);
void TrailPassesAvx2(std::uint32_t* words, FeedbackShift shift);
