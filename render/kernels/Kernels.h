// The kernels of the fast forms, private to the core: one set per
// instruction set, chosen once (see KernelChoice.h); the per-frame path
// only calls through the chosen set. Each kernel gives exactly the words of
// the straightforward form in reference/.
#pragma once

#include <cstdint>
#include <span>

#include "CertifiedBatch.h"
#include "FeedbackShift.h"
#include "FrameBuffer.h"
#include "KernelChoice.h"
#include "RenderFrame.h"

// Blends the taps of the batch's points from k on into pixels, a group of
// points at a time, exactly as point-by-point blending would. Returns count,
// or the first point it leaves to the caller, which blends that point alone
// and calls again: one whose shade lies outside 0 to 255 or a colour index
// outside 0 to 256, one whose 2 x 2 block may share a pixel with the next
// point's, or one of the last few, fewer than a group.
using TapGroupKernel = int (*)(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                               std::uint32_t* pixels);

struct KernelSet {
    KernelChoice choice;
    const char* name;
    int tapLanes;  // points per group of blendTapGroups
    // Both fades, both blurs and the feedback over the whole picture.
    void (*trailPasses)(std::uint32_t* words, FeedbackShift shift);
    // Points first .. first + count - 1 of the ring (count a multiple of 4).
    void (*projectBatch)(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out);
    TapGroupKernel blendTapGroups;
};

// The sets, each in its own folder with its instruction set's Ops: the
// one without vector instructions, which every build has, and the others
// where the build's target has them.
extern const KernelSet PortableSet;
extern const KernelSet Sse2Set;
extern const KernelSet Avx2Set;
extern const KernelSet Simd128Set;
extern const KernelSet NeonSet;

// Returns the chosen set; the first call chooses the best available.
const KernelSet& ActiveKernels();
// Lists every set this build has and the processor runs, the portable one
// first.
std::span<const KernelSet* const> AvailableKernelSets();

// The trail kernels' scratch rows, one for every set: the vertical blur's
// averages of the rows above, and one row of feedback amounts laid out
// twice so that a rotated read is contiguous.
constexpr int TrailHalfWidth = FrameWidth / 2;
struct TrailScratch {
    alignas(32) std::uint32_t rowAbove[FrameWidth];
    alignas(32) std::uint32_t amounts[2 * TrailHalfWidth + 8];
};
extern TrailScratch trailScratch;

// Blends the taps of one point on words[pixel[0]], words[pixel[1]], ... in
// order, each as one word where the shade is at most 256 and the colour
// indices 0 to 256, otherwise through PlotTap: the point-by-point blend of
// every set, on SSE2.
void PlotTapsAsWords(std::uint32_t* words, const std::uint32_t* pixel, int taps, std::uint32_t shade, std::int32_t red,
                     std::int32_t green);
void PlotTapAsWord(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red,
                   std::int32_t green);
