// The projection of one ring point in extended precision: the straightforward
// plotter's, and the fast plotter's for the points its double-precision
// kernels cannot certify. Both run the same code for it.
#pragma once

#include <cstdint>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "ProjectionConstants.h"
#include "RenderFrame.h"
#include "sinecloud/Rotation.h"

struct ProjectedPoint {
    std::int32_t row, col;
    std::uint32_t shade;
};

constexpr int LastBaseRow = FrameHeight - 2;
constexpr int LastBaseColumn = FrameWidth - 2;
constexpr int FirstPoint = 4;

// The rotated point in extended precision and its perspective factor.
struct RotatedPoint {
    Extended x, y, u;
    float scale;
};

inline RotatedPoint RotatePoint(int i, const FrameAngles& f)
{
    const float* z = sampleRing.samples;
    const float q1 = z[i - 1];
    const float q2 = z[i];
    const float q3 = z[i - 2];
    // Products of two floats are exact in extended; each sum rounds once.
    using A = sinecloud::ScalarArithmetic<Extended>;
    const sinecloud::RotatedSample<A> p = sinecloud::RotateSample<A>(q1, q2, q3, f.s1, f.c1, f.s2, f.c2);
    return {p.x, p.y, p.u, static_cast<float>(FocalFactor / (p.u + 1))};
}

template <std::int32_t (*Truncate)(Extended)>
std::int32_t RowOf(const RotatedPoint& p) { return Truncate(p.y * p.scale + CentreRow); }

template <std::int32_t (*Truncate)(Extended)>
std::int32_t ColumnOf(const RotatedPoint& p) { return Truncate(p.x * p.scale + CentreColumn); }

template <std::int32_t (*Truncate)(Extended)>
std::uint32_t ShadeOf(const RotatedPoint& p)
{
    return static_cast<std::uint32_t>(Truncate(ShadeAtCentre - (p.u * DepthToShade) * ShadeScale));
}

inline bool RowInside(std::int32_t row) { return row >= 0 && row <= LastBaseRow; }
inline bool ColumnInside(std::int32_t col) { return col >= 0 && col <= LastBaseColumn; }

// Returns the pixel of tap 0, 1 or 2: its column and row offsets are bits
// of i.
inline std::uint32_t TapPixel(const ProjectedPoint& point, int i, int tap)
{
    const auto bits = static_cast<std::uint32_t>(i);
    const std::uint32_t dx = (bits >> (2 * tap)) & 1u;
    const std::uint32_t dy = (bits >> (2 * tap + 1)) & 1u;
    return static_cast<std::uint32_t>(point.row * FrameWidth + point.col) + dx + FrameWidth * dy;
}

