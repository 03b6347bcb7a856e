// The fast generator's sines, four at a time where that gives the
// library's bits.
#pragma once

#include <cstdint>

// Four platform sines: out[k] = sin(in[k]), bit for bit glibc's on
// processors with FMA and AVX2 under rounding to nearest, which both need;
// and a frame's iterations of AdvanceAttractor with them.
void FourSinesFma(const double* in, double* out);
void AdvanceAttractorFourSines();
// The certified colour indices of count samples, four at a time, as that
// generator computes them.
void FourColourIndices(const float* samples, std::int32_t* indices, int count);

// Whether the fast generator takes its four sines at once: by default
// where the processor has FMA and AVX2 (glibc's own condition for the form
// copied) and the library gives the same sines on a set of probe
// arguments (and, checked each frame, while rounding is to nearest).
// ChooseFourSines(false) has it call the library one by one;
// ChooseFourSines(true) is refused (false) where it is unavailable.
bool FourSinesAvailable();
bool ChooseFourSines(bool fourAtOnce);
bool UsingFourSines();
