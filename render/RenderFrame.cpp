// The frame composer: the frame's angles, the trail effects, one batch of
// the generator, the points, and the attractor's age, in this order.
#include "RenderFrame.h"

#include <cmath>

#include "FrameBuffer.h"
#include "Generator.h"
#include "Plotter.h"
#include "TrailEffects.h"

std::uint32_t* frameBuffer = nullptr;
float timeValue = 0;

namespace {

constexpr long double AnglePerTime = 0.0026041666666666665;  // 1/384
constexpr long double SecondAngleRatio = 1.4426950408889634;  // log2 e
constexpr int LastAge = 255;

}  // namespace

FrameAngles ComputeFrameAngles(float time)
{
    const long double scaled = static_cast<long double>(time) * AnglePerTime;
    const auto theta1 = static_cast<double>(scaled);
    const auto theta2 = static_cast<double>(scaled * SecondAngleRatio);
    return {static_cast<float>(std::sin(theta1)), static_cast<float>(std::cos(theta1)),
            static_cast<float>(std::sin(theta2)), static_cast<float>(std::cos(theta2))};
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
