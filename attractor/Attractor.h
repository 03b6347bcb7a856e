// The attractor generator: searches parameter sets of the three-term sine
// recurrence, runs the accepted orbit and records its samples into the ring.
#pragma once

#include <cstdint>

#include "Extended.h"

struct AttractorState {
    std::int32_t resetPending{};
    std::int32_t seed{};
    long double p[4]{};
    long double x0{}, x1{}, x2{};
    long double d0{}, d1{}, d2{};
    long double credit{};
    float sampleMin{};
    float sampleMax{};
    float sampleScale{};
    std::int32_t age{};
    std::int32_t tries{};
};

constexpr int RingSize = 32768;

struct SampleRing {
    alignas(64) float samples[RingSize];
    alignas(64) std::int32_t colourIndices[RingSize];
    std::int32_t writeIndex;
};

// The replaceable counter of reproducible runs: while active,
// ReadTimeStampCounter returns next and advances it by step (wrapping).
struct CounterSequence {
    bool active;
    std::uint64_t next;
    std::uint64_t step;
};

constexpr int IterationsPerFrame = 3072;
constexpr AttractorState AttractorAtLoad{.resetPending = 1};

extern AttractorState attractor;
extern SampleRing sampleRing;
extern CounterSequence counterSequence;

// One frame's iterations: the sine inline where the platform's can be, and
// the colour index without a sine where that is certain.
void AdvanceAttractor();
// The same iterations as the rule reads them, calling the library's sine
// for every sine: the oracle of AdvanceAttractor.
void AdvanceAttractorReference();

// The steps of an iteration, in their straightforward form.
void ResetAttractor();
void StepOrbit();
void RecordSample();
void UpdateCredit(long double q);
std::uint64_t ReadTimeStampCounter();

// For the tests: the sine AdvanceAttractor calls; the four sines of an
// iteration as it takes them where it does not take them four at once (the
// orbit's two, then the perturbed orbit's two, each near the orbit's); and
// the colour index of a sample w as it computes it one by one, of count
// samples as it computes them after a frame's iterations, and as the rule
// reads.
double GeneratorSine(double x);
void GeneratorSines(const double* in, double* out);
std::int32_t ColourIndex(float w);
void ColourIndices(const float* samples, std::int32_t* indices, int count);
std::int32_t ColourIndexReference(float w);

// The newest coordinate after (x0, x1, x2) on the current parameters' main
// orbit, in the generator's arithmetic: for drawing more of an orbit than
// the frames do.
long double MainOrbitStep(long double x0, long double x1, long double x2);

// Two orbits of one attractor's parameters, stepped together so that their
// four sines are taken at once: a copy that other threads may step apart
// from the generator's state, which StepOrbitPair never reads.
struct OrbitPair {
    long double p[4];
    long double x0[2], x1[2], x2[2];
    bool fourAtOnce;  // the generator's way to its sines when the pair was made
};
// Both orbits at the current parameters' main orbit's current point.
OrbitPair CurrentOrbitPair();
// count steps of both orbits in the generator's arithmetic, the same
// coordinates MainOrbitStep gives; newest[2 k + j] is orbit j's newest
// coordinate after step k.
void StepOrbitPair(OrbitPair& pair, long double* newest, int count);
