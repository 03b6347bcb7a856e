// The attractor generator: it searches parameter sets of the three-term
// sine recurrence, runs the accepted orbit and records its samples into the
// ring. Its state is the core's own; front ends reach it through
// sinecloud/Core.h.
#pragma once

#include <cstdint>

#include "sinecloud/Extended.h"
#include "sinecloud/Core.h"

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

using sinecloud::RingSize;

struct SampleRing {
    alignas(64) float samples[RingSize];
    alignas(64) std::int32_t colourIndices[RingSize];
    std::int32_t writeIndex;
};

using sinecloud::GreenIndexLag;
using sinecloud::RedIndexLag;

// The replaceable counter of reproducible runs: while active,
// ReadTimeStampCounter returns next and advances it by step (wrapping).
struct CounterSequence {
    bool active;
    std::uint64_t next;
    std::uint64_t step;
};

using sinecloud::IterationsPerFrame;
constexpr AttractorState AttractorAtLoad{.resetPending = 1};

extern AttractorState attractor;
extern SampleRing sampleRing;
extern CounterSequence counterSequence;

// An attractor's life, counted in frames by its age: a reset sets the age
// to AgeAtReset, and every frame counts one into it after the generator's
// batch (the frame of the reset too). The generator records from age 0 on;
// the frame that takes the age past LastAge ends the attractor, and the
// next frame draws a new one.
constexpr std::int32_t AgeAtReset = -4;
constexpr std::int32_t LastAge = 255;
void CountFrameIntoAge();

// Internal linkage, so that the AVX2 generator's copies never stand in for
// another translation unit's.
namespace {

// Whether this frame's iterations record their samples.
constexpr bool Recording(const AttractorState& a) { return a.age >= 0; }
// After a frame: the frames since the reset, that frame included; whether
// that frame reset it; and how many frames have recorded.
constexpr int FramesShown(const AttractorState& a) { return a.age - AgeAtReset; }
constexpr bool JustReset(const AttractorState& a) { return a.age == AgeAtReset + 1; }
constexpr int FramesRecorded(const AttractorState& a) { return a.age > 0 ? a.age : 0; }

}  // namespace

using sinecloud::EndAttractor;
using sinecloud::SineVariant;
using sinecloud::UseCounterSequence;

// Starts the attractor of seed as a reset at that iteration of a frame
// does, and runs the rest of that frame's iterations: with the ring as the
// reset found it, the generator is then as after that frame.
void StartAttractorAt(std::int32_t seed, int iteration);

// Returns the newest coordinate after (x0, x1, x2) on the current
// parameters' main orbit, in the generator's arithmetic: the oracle of the
// orbit pairs.
Extended MainOrbitStep(Extended x0, Extended x1, Extended x2);
using sinecloud::ColourIndex;
using sinecloud::CurrentOrbitPair;
using sinecloud::OrbitPair;
using sinecloud::StepOrbitPair;
