// The frame composer: the frame's angles, the trail effects, one batch of
// the generator, the points, and the attractor's age, in this order.
#include "RenderFrame.h"

#include <cmath>
#include <cstring>

#include "FrameBuffer.h"
#include "Generator.h"
#include "LibraryMath.h"
#include "Plotter.h"
#include "TrailEffects.h"

std::uint32_t* frameBuffer = nullptr;
float timeValue = 0;

namespace {

constexpr Extended AnglePerTime = 0.0026041666666666665;  // 1/384
constexpr Extended SecondAngleRatio = 1.4426950408889634;  // log2 e
constexpr int LastAge = 255;

}  // namespace

FrameAngles ComputeFrameAngles(float time)
{
    const Extended scaled = static_cast<Extended>(time) * AnglePerTime;
    const auto theta1 = static_cast<double>(scaled);
    const auto theta2 = static_cast<double>(scaled * SecondAngleRatio);
    return {static_cast<float>(LibrarySine(theta1)), static_cast<float>(LibraryCosine(theta1)),
            static_cast<float>(LibrarySine(theta2)), static_cast<float>(LibraryCosine(theta2))};
}

void CountFrameIntoAge()
{
    attractor.age += 1;
    if (attractor.age > LastAge)
        EndAttractor();
}

void RenderFrame()
{
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    ApplyTrailEffects(angles.s1, angles.s2);
    AdvanceAttractor();
    PlotPoints(angles);
    CountFrameIntoAge();
}

void CopyResetState(ResetState& state)
{
    std::memcpy(state.picture, frameBuffer, sizeof state.picture);
    state.ring = sampleRing;
    state.seed = attractor.seed;
    state.iteration = AttractorResetIteration();
    state.tries = attractor.tries;
}

void RestoreResetState(const ResetState& state)
{
    std::memcpy(frameBuffer, state.picture, sizeof state.picture);
    sampleRing = state.ring;
    StartAttractorAt(state.seed, state.iteration);
    attractor.tries = state.tries;
    CountFrameIntoAge();
}
