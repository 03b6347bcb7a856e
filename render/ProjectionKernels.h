// The double-precision projection of a batch of points, one kernel per
// instruction set; see ProjectInDouble in Projection.h for why a certified
// result equals the extended one.
#pragma once

#include <cstdint>

#include "RenderFrame.h"

constexpr int ProjectionBatch = 256;

// Per point: whether it lies inside the picture, its base pixel and shade
// (meaningful when inside); and the points the double form could not
// certify, whose values the caller computes in extended precision.
struct CertifiedBatch {
    alignas(32) std::int32_t base[ProjectionBatch];
    alignas(32) std::int32_t shade[ProjectionBatch];
    alignas(32) unsigned char inside[ProjectionBatch];
    int pendingCount;
    int pending[ProjectionBatch];
};

// Points first .. first + count - 1 of the ring (count a multiple of 4).
void ProjectBatchSse2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out);
void ProjectBatchAvx2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out);
