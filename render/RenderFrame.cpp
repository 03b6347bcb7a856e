// The frame composer: the frame's angles, the trail effects, one batch of
// the generator, the points, and the attractor's age, in this order.
#include "RenderFrame.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

}  // namespace

FrameAngles sinecloud::ComputeFrameAngles(float time)
{
    const Extended scaled = static_cast<Extended>(time) * AnglePerTime;
    const auto theta1 = static_cast<double>(scaled);
    const auto theta2 = static_cast<double>(scaled * SecondAngleRatio);
    return {static_cast<float>(LibrarySine(theta1)), static_cast<float>(LibraryCosine(theta1)),
            static_cast<float>(LibrarySine(theta2)), static_cast<float>(LibraryCosine(theta2))};
}

void RenderFrame()
{
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    ApplyTrailEffects(angles.s1, angles.s2);
    AdvanceAttractor();
    PlotPoints(angles);
    CountFrameIntoAge();
}

void sinecloud::DrawFrame(std::uint32_t* pixels, float time)
{
    frameBuffer = pixels;
    timeValue = time;
    RenderFrame();
}

void sinecloud::TakeSnapshot(const std::uint32_t* pixels, Snapshot& out)
{
    std::copy(pixels, pixels + FramePixels, out.picture);
    std::copy(std::begin(sampleRing.samples), std::end(sampleRing.samples), out.samples);
    std::copy(std::begin(sampleRing.colourIndices), std::end(sampleRing.colourIndices), out.colourIndices);
    out.writeIndex = sampleRing.writeIndex;
}

void sinecloud::RestoreSnapshot(const Snapshot& in, std::uint32_t* pixels)
{
    std::copy(std::begin(in.picture), std::end(in.picture), pixels);
    std::copy(std::begin(in.samples), std::end(in.samples), sampleRing.samples);
    std::copy(std::begin(in.colourIndices), std::end(in.colourIndices), sampleRing.colourIndices);
    // Masked as the generator steps it, so that a snapshot read from a
    // file cannot send the next sample outside the ring.
    sampleRing.writeIndex = in.writeIndex & (RingSize - 1);
}

sinecloud::ResetPoint sinecloud::AttractorReset()
{
    return {static_cast<std::uint32_t>(attractor.seed), resetIteration, attractor.tries};
}

void sinecloud::RestoreReset(const Snapshot& snapshot, const ResetPoint& reset, std::uint32_t* pixels)
{
    RestoreSnapshot(snapshot, pixels);
    StartAttractorAt(static_cast<std::int32_t>(reset.seed), std::clamp(reset.iteration, 0, IterationsPerFrame - 1));
    attractor.tries = reset.tries;
    CountFrameIntoAge();
}
