// Frame composer and point plotter: rotates each triple of consecutive ring
// samples, projects it in perspective and blends it into three pixels.
#include "RenderFrame.h"

#include <cmath>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "TrailEffects.h"

std::uint32_t* frameBuffer = nullptr;
float timeValue = 0;

namespace {

constexpr long double AnglePerTime = 0.0026041666666666665;  // 1/384
constexpr long double SecondAngleRatio = 1.4426950408889634;  // log2 e
constexpr long double DepthToShade = 0.57735027;
constexpr float ShadeScale = 192;
constexpr float ShadeAtCentre = 160;
constexpr float FocalFactor = 160;
constexpr float CentreColumn = 160;
constexpr float CentreRow = 120;
constexpr int LastBaseRow = FrameHeight - 2;
constexpr int LastBaseColumn = FrameWidth - 2;
constexpr int FirstPoint = 4;
constexpr int LastAge = 255;

std::uint32_t ByteOf(std::uint32_t word, int index) { return (word >> (8 * index)) & 255u; }

// A byte store keeps the low 8 bits of the value.
std::uint32_t WithByte(std::uint32_t word, int index, std::uint32_t value)
{
    const int shift = 8 * index;
    return (word & ~(255u << shift)) | ((value & 255u) << shift);
}

// Projects point i and plots its taps unless it falls outside the picture.
void PlotPoint(int i, const FrameAngles& f)
{
    const float* z = sampleRing.samples;
    const std::int32_t* colour = sampleRing.colourIndices;
    const float q1 = z[i - 1];
    const float q2 = z[i];
    const float q3 = z[i - 2];
    // Products of two floats are exact in extended; each sum rounds once.
    const long double t = static_cast<long double>(f.s1) * q1 + static_cast<long double>(f.c1) * q2;
    const long double y = static_cast<long double>(f.c1) * q1 - static_cast<long double>(f.s1) * q2;
    const long double x = f.c2 * t + f.s2 * static_cast<long double>(q3);
    const long double u = f.c2 * static_cast<long double>(q3) - f.s2 * t;
    const float scale = static_cast<float>(FocalFactor / (u + 1));

    const std::int32_t row = TruncateToInt32(y * scale + CentreRow);
    if (row < 0 || row > LastBaseRow)
        return;
    const std::int32_t col = TruncateToInt32(x * scale + CentreColumn);
    if (col < 0 || col > LastBaseColumn)
        return;
    const auto shade = static_cast<std::uint32_t>(TruncateToInt32(ShadeAtCentre - (u * DepthToShade) * ShadeScale));

    const auto base = static_cast<std::uint32_t>(row * FrameWidth + col);
    const auto bits = static_cast<std::uint32_t>(i);
    for (int tap = 0; tap < 3; ++tap) {
        const std::uint32_t dx = (bits >> (2 * tap)) & 1u;
        const std::uint32_t dy = (bits >> (2 * tap + 1)) & 1u;
        PlotTap(base + dx + FrameWidth * dy, shade, colour[i - 3], colour[i - 4]);
    }
}

}  // namespace

void PlotTap(std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    std::uint32_t word = frameBuffer[pixel];
    const std::uint32_t intensity = ByteOf(word, 3);
    const std::uint32_t n = (shade + 3 * intensity + 3) >> 2;
    if (intensity >= n + 2)
        return;
    word = WithByte(word, 3, n);
    const std::uint32_t r = (shade * static_cast<std::uint32_t>(red)) >> 8;
    const std::uint32_t g = (shade * static_cast<std::uint32_t>(green)) >> 8;
    const std::uint32_t b = (2 * shade - r - g) >> 1;
    const std::uint32_t targets[3] = {b, g, r};
    for (int index = 0; index < 3; ++index) {
        const std::uint32_t old = ByteOf(word, index);
        const std::uint32_t v = (targets[index] + 31 * old + 31) >> 5;
        if (old < v)
            word = WithByte(word, index, v);
    }
    frameBuffer[pixel] = word;
}

FrameAngles ComputeFrameAngles(float time)
{
    const long double scaled = static_cast<long double>(time) * AnglePerTime;
    const auto theta1 = static_cast<double>(scaled);
    const auto theta2 = static_cast<double>(scaled * SecondAngleRatio);
    return {static_cast<float>(std::sin(theta1)), static_cast<float>(std::cos(theta1)),
            static_cast<float>(std::sin(theta2)), static_cast<float>(std::cos(theta2))};
}

void PlotPoints(const FrameAngles& angles)
{
    for (int i = FirstPoint; i < RingSize; ++i)
        PlotPoint(i, angles);
}

void CountFrameIntoAge()
{
    attractor.age += 1;
    if (attractor.age > LastAge) {
        attractor.resetPending = 1;
        attractor.tries = 0;
    }
}

void RenderFrame()
{
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    ApplyTrailEffects(angles.s1, angles.s2);
    AdvanceAttractor();
    PlotPoints(angles);
    CountFrameIntoAge();
}
