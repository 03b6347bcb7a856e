// The plotter's batch kernels, one per instruction set: the double-precision
// projection of a batch of points (ProjectionKernel.inc argues why a
// certified result equals the extended one), and the blending of the batch's
// taps a group of points at a time (TapKernel.inc).
#pragma once

#include <cstdint>

#include "RenderFrame.h"

constexpr int ProjectionBatch = 256;

// Per point: whether it lies inside the picture, its base pixel and shade
// (meaningful when inside); and the points the double form could not
// certify, whose values the caller computes in extended precision.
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

// Points first .. first + count - 1 of the ring (count a multiple of 4).
void ProjectBatchSse2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out);
void ProjectBatchAvx2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out);

// Blends the taps of the batch's points from k on into pixels, a group of
// eight (AVX2) or four (SSE2) points at a time, exactly as point-by-point
// blending would. Returns count, or the start of the first group it leaves
// to the caller: one in which two points' 2 x 2 blocks may share a pixel, or
// a shade lies outside 0 to 255 or a colour index outside 0 to 256.
using TapGroupKernel = int (*)(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                               std::uint32_t* pixels);
int BlendTapGroupsSse2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels);
int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels);
