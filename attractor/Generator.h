// The generator's procedures that only the core calls: a frame's
// iterations, the reset of an attractor and the counter the reset reads.
#pragma once

#include <cstdint>

#include "Attractor.h"

// Runs one frame's iterations from the first given (all of them by
// default), with the sine inline where the platform's can be and the
// colour index without a sine where that is certain.
void AdvanceAttractor(int first = 0);
// Starts a new attractor from the next counter value and the old seed.
void ResetAttractor();
// The iteration of its frame at which the latest reset ran.
extern int resetIteration;
// Reads the processor's time-stamp counter, or takes the next value of the
// counter sequence while one is active.
std::uint64_t ReadTimeStampCounter();
