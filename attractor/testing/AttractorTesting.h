// The generator's oracle and its steps one at a time, for the tests and the
// benchmark only (the sinecloud_testing library).
#pragma once

#include <cstdint>

#include "Generator.h"

// The frame's iterations in their straightforward form, calling the library's sine
// for every sine: the oracle of AdvanceAttractor.
void AdvanceAttractorReference();

// The steps of an iteration, in their straightforward form.
void StepOrbit();
void RecordSample();
void UpdateCredit(Extended q);

// The sine AdvanceAttractor calls; the four sines of an iteration as it
// takes them where it does not take them four at once; and the colour
// indices of count samples as it computes them after a frame's iterations,
// and of a sample w in its straightforward form.
double GeneratorSine(double x);
void GeneratorSines(const double* in, double* out);
void ColourIndices(const float* samples, std::int32_t* indices, int count);
std::int32_t ColourIndexReference(float w);
