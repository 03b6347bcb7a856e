// One batch of points as the projection kernels leave it for the tap
// kernels: ProjectionKernel.inc argues why a certified result equals the
// extended one, TapKernel.inc blends the taps a group of points at a time.
#pragma once

#include <cstdint>

constexpr int ProjectionBatch = 256;

// Per point: whether it lies inside the picture, its base pixel (0 when
// outside, so that a tap kernel may read a point's pixels before it knows
// whether it will store them) and shade (meaningful when inside); and the
// points the double form could not certify, whose values the caller
// computes in extended precision.
struct CertifiedBatch {
    // The kernels' own scratch between their two passes: the rotated point,
    // the quotient 160 / (U + 1) and whether the double form can still be certain.
    struct {
        alignas(32) double x[ProjectionBatch];
        alignas(32) double y[ProjectionBatch];
        alignas(32) double u[ProjectionBatch];
        alignas(32) double quotient[ProjectionBatch];
        alignas(32) double certain[ProjectionBatch];
    } rotated;
    alignas(32) std::int32_t base[ProjectionBatch];
    alignas(32) std::int32_t shade[ProjectionBatch];
    alignas(32) unsigned char inside[ProjectionBatch];
    int pendingCount;
    int pending[ProjectionBatch];
};
