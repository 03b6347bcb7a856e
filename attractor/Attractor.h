// The attractor generator, as front ends see it: it searches parameter sets
// of the three-term sine recurrence, runs the accepted orbit and records
// its samples into the ring. Front ends read the state and change it only
// through the procedures below.
#pragma once

#include <cstdint>

#include "Extended.h"

struct AttractorState {
    std::int32_t resetPending{};
    std::int32_t seed{};
    Extended p[4]{};
    Extended x0{}, x1{}, x2{};
    Extended d0{}, d1{}, d2{};
    Extended credit{};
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

// Point i of the ring takes its red index from sample i - 3 and its green
// index from sample i - 4.
constexpr int RedIndexLag = 3;
constexpr int GreenIndexLag = 4;

// The replaceable counter of reproducible runs: while active,
// ReadTimeStampCounter returns next and advances it by step (wrapping).
struct CounterSequence {
    bool active;
    std::uint64_t next;
    std::uint64_t step;
};

constexpr int IterationsPerFrame = 3072;
constexpr AttractorState AttractorAtLoad{.resetPending = 1};
// A reset sets the age to this; the frame it happens in counts it up by one.
constexpr std::int32_t AgeAtReset = -4;

extern AttractorState attractor;
extern SampleRing sampleRing;
extern CounterSequence counterSequence;

// What front ends may do to the generator. EndAttractor has the next
// frame search for a new attractor, as the end of its life does.
// UseCounterSequence makes the runs reproducible: from now on the resets
// read start, start + step, ... in place of the processor's time-stamp
// counter. AttractorFramesShown counts the frames since the attractor on
// show was reset, that frame included.
void EndAttractor();
void UseCounterSequence(std::uint64_t start, std::uint64_t step);
int AttractorFramesShown();
// The iteration of its frame (0 to 3071) at which the attractor on show
// was reset. StartAttractorAt starts the attractor of seed as a reset at
// that iteration does, and runs the rest of that frame's iterations: with
// the ring as the reset found it, the generator is then as after that frame.
int AttractorResetIteration();
void StartAttractorAt(std::int32_t seed, int iteration);
// The sine this build draws with, as the reference frames name it: "FMA" or
// "non-FMA" (glibc's two forms on x86-64), "x87 Intel" or "x87 AMD" (the
// 32-bit Windows runtime's), or "libm" for any other. Two builds draw the
// same frames word for word only with the same one.
const char* SineVariant();

// Returns the newest coordinate after (x0, x1, x2) on the current
// parameters' main orbit, in the generator's arithmetic: for drawing more of
// an orbit than the frames do.
Extended MainOrbitStep(Extended x0, Extended x1, Extended x2);
// Returns the colour index of a sample w, as the generator computes it one
// by one.
std::int32_t ColourIndex(float w);

// Two orbits of one attractor's parameters, stepped together so that their
// four sines are taken at once: a copy that other threads may step apart
// from the generator's state, which StepOrbitPair never reads.
struct OrbitPair {
    Extended p[4];
    Extended x0[2], x1[2], x2[2];
    bool fourAtOnce;  // the generator's way to its sines when the pair was made
};
// Both orbits at the current parameters' main orbit's current point.
OrbitPair CurrentOrbitPair();
// count steps of both orbits in the generator's arithmetic, the same
// coordinates MainOrbitStep gives; newest[2 k + j] is orbit j's newest
// coordinate after step k.
void StepOrbitPair(OrbitPair& pair, Extended* newest, int count);
