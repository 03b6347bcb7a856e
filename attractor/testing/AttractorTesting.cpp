#include "AttractorTesting.h"

#include "FourSines.h"
#include "GeneratorSteps.h"
#include "NearbySines.h"
#include "PlatformSine.h"

void AdvanceAttractorReference()
{
    AdvanceAttractorWith<OneByOne<LibrarySine>, RecordEachIteration<ColourIndexFromSine<LibrarySine>>>();
}

void StepOrbit() { StepOrbitWith<OneByOne<LibrarySine>>(attractor, SplitParameters(attractor.p)); }

void RecordSample() { RecordSampleWith<ColourIndexFromSine<LibrarySine>>(attractor); }

void UpdateCredit(Extended q) { UpdateCreditOf(attractor, q); }

double GeneratorSine(double x) { return PlatformSine(x); }

void GeneratorSines(const double* in, double* out) { NearbySines::Sines(in, out); }

void ColourIndices(const float* samples, std::int32_t* indices, int count)
{
    if (SinesThisFrame() == FrameSines::FourAtOnce)
        FourColourIndices(samples, indices, count);
    else
        CertifiedColourIndices<PlatformSine>(samples, indices, count);
}

std::int32_t ColourIndexReference(float w) { return ColourIndexFromSine<LibrarySine>(w); }
