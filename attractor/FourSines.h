// The fast generator's sines, four at a time where that gives the
// library's bits.
#pragma once

#include <cstdint>

// FourSinesFma sets out[k] = sin(in[k]), bit for bit glibc's on processors
// with FMA and AVX2 under rounding to nearest, which both need;
// AdvanceAttractorFourSines runs a frame's iterations of AdvanceAttractor
// with those sines.
void FourSinesFma(const double* in, double* out);
void AdvanceAttractorFourSines(int first);
// Computes the certified colour indices of count samples four at a time, as
// that generator does.
void FourColourIndices(const float* samples, std::int32_t* indices, int count);

// Whether the library's sine is the form the four sines copy, which they
// then match bit for bit: asked once, of a set of probe arguments, on a
// processor with AVX2 and FMA (glibc's own condition for that form).
bool LibraryHasFourSines();
// Whether the generator takes its sines four at once (and, checked each
// frame, while rounding is to nearest): the choice of instruction set
// tells it, with the AVX2 set where the library has that form (see
// render/kernels/Kernels.cpp). Until told, it does not.
void UseFourSines(bool fourAtOnce);
bool UsingFourSines();

// How this frame takes its sines, and so its colour indices: the faster
// ways hold under rounding to nearest only, which this reads once a frame.
enum class FrameSines { OneByOne, Nearby, FourAtOnce };
FrameSines SinesThisFrame();
