// The frame composer's straightforward form: PlotTap byte by byte, as the
// blending rule reads, and a frame built from the straightforward stages.
// It is the oracle that the fast plotter and kernels are tested against.
#include "Attractor.h"
#include "FrameBuffer.h"
#include "Projection.h"
#include "RenderFrame.h"
#include "TrailEffects.h"

namespace {

std::uint32_t ByteOf(std::uint32_t word, int index) { return (word >> (8 * index)) & 255u; }

// A byte store keeps the low 8 bits of the value.
std::uint32_t WithByte(std::uint32_t word, int index, std::uint32_t value)
{
    const int shift = 8 * index;
    return (word & ~(255u << shift)) | ((value & 255u) << shift);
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

void PlotPointsReference(const FrameAngles& angles)
{
    const std::int32_t* colour = sampleRing.colourIndices;
    for (int i = FirstPoint; i < RingSize; ++i) {
        // The row is tested before the column is computed.
        const RotatedPoint rotated = RotatePoint(i, angles);
        ProjectedPoint point;
        point.row = RowOf<TruncateToInt32>(rotated);
        if (!RowInside(point.row))
            continue;
        point.col = ColumnOf<TruncateToInt32>(rotated);
        if (!ColumnInside(point.col))
            continue;
        point.shade = ShadeOf<TruncateToInt32>(rotated);
        for (int tap = 0; tap < 3; ++tap)
            PlotTap(TapPixel(point, i, tap), point.shade, colour[i - 3], colour[i - 4]);
    }
}

void RenderFrameReference()
{
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    ApplyTrailEffectsReference(angles.s1, angles.s2);
    AdvanceAttractor();
    PlotPointsReference(angles);
    CountFrameIntoAge();
}
