// The straightforward plotter's points and taps, reordered for speed: a
// batch of points is projected first, in double precision two to four at a
// time and certified against the extended arithmetic (the few it cannot
// certify are projected here in extended precision); then the batch's taps
// are blended in point order, a group of points at a time in which no two
// share a pixel, and alone, each tap as one word, the points the groups leave.
#include "Plotter.h"

#include <algorithm>

#include "Attractor.h"
#include "sinecloud/BitCast.h"
#include "CertifiedBatch.h"
#include "FrameBuffer.h"
#include "Kernels.h"
#include "Projection.h"
#include "TapPatterns.h"

namespace {

// The plotter's scratch: one batch of projected points, and the last point
// projected in extended precision, by the bits of its three samples and the
// frame's angles, all it depends on: one with the same bits takes the same
// result. The ring holds long runs of equal samples (zeros after start,
// until the first attractor fills it), which the double form cannot
// certify and which would each cost the slow projection.
constexpr int PendingKey = 7;
struct PendingResult {
    std::uint32_t key[PendingKey];
    bool valid;
    unsigned char inside;
    std::int32_t base, shade;
};
struct PlotterState {
    CertifiedBatch projected;
    PendingResult last;
};
PlotterState plotter{};

// The taps of one projected point, when it lies inside the picture.
void PlotProjectedPoint(const CertifiedBatch& projected, int k, int i)
{
    if (!projected.inside[k])
        return;
    const auto base = static_cast<std::uint32_t>(projected.base[k]);
    const int pattern = i & (TapPatterns - 1);
    std::uint32_t pixel[3];
    for (int tap = 0; tap < 3; ++tap)
        pixel[tap] = base + static_cast<std::uint32_t>(tapPatterns.offset[tap][pattern]);
    PlotTapsAsWords(frameBuffer, pixel, 3, static_cast<std::uint32_t>(projected.shade[k]),
                    sampleRing.colourIndices[i - RedIndexLag], sampleRing.colourIndices[i - GreenIndexLag]);
}

// Completes the points the kernel could not certify in extended precision.
void ProjectPendingPoints(CertifiedBatch& projected, int start, const FrameAngles& angles)
{
    PendingResult& last = plotter.last;
    for (int p = 0; p < projected.pendingCount; ++p) {
        const int k = projected.pending[p];
        const float* z = sampleRing.samples + start + k;
        const float inputs[PendingKey] = {z[-2], z[-1], z[0], angles.s1, angles.c1, angles.s2, angles.c2};
        std::uint32_t key[PendingKey];
        std::transform(inputs, inputs + PendingKey, key, [](float v) { return BitCast<std::uint32_t>(v); });
        if (!last.valid || !std::equal(key, key + PendingKey, last.key)) {
            const RotatedPoint rotated = RotatePoint(start + k, angles);
            const std::int32_t row = RowOf<TruncateToInt32Fast>(rotated);
            const std::int32_t col = ColumnOf<TruncateToInt32Fast>(rotated);
            last.inside = RowInside(row) && ColumnInside(col);
            last.base = last.inside ? row * FrameWidth + col : 0;
            last.shade = static_cast<std::int32_t>(ShadeOf<TruncateToInt32Fast>(rotated));
            std::copy(key, key + PendingKey, last.key);
            last.valid = true;
        }
        projected.inside[k] = last.inside;
        projected.base[k] = last.base;
        projected.shade[k] = last.shade;
    }
}

// The batch's taps in point order: groups of points by the vector kernel,
// and alone each point it leaves, with the points after it while each may
// share a pixel with the one before (the kernel would leave them too: a
// crowded stretch, as a cloud that has just started is).
void PlotBatchTaps(const CertifiedBatch& projected, int start, int count, TapGroupKernel blendGroups)
{
    int k = 0;
    while (k < count) {
        k = blendGroups(projected, start, k, count, sampleRing.colourIndices, frameBuffer);
        if (k == count)
            break;
        do {
            PlotProjectedPoint(projected, k, start + k);
            ++k;
        } while (k < count && projected.inside[k - 1] && projected.inside[k] &&
                 BlocksMayShare(projected.base[k - 1], projected.base[k]));
    }
}

}  // namespace

void PlotPoints(const FrameAngles& angles)
{
    const KernelSet& kernels = ActiveKernels();
    CertifiedBatch& projected = plotter.projected;
    for (int start = FirstPoint; start < RingSize; start += ProjectionBatch) {
        const int count = std::min(ProjectionBatch, RingSize - start);
        kernels.projectBatch(sampleRing.samples, start, count, angles, projected);
        ProjectPendingPoints(projected, start, angles);
        PlotBatchTaps(projected, start, count, kernels.blendTapGroups);
    }
}
