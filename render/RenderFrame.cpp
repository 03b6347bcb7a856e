// Frame composer and point plotter: rotates each triple of consecutive ring
// samples, projects it in perspective and blends it into three pixels.
#include "RenderFrame.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Attractor.h"
#include "Cpu.h"
#include "FrameBuffer.h"
#include "Projection.h"
#include "ProjectionKernels.h"
#include "TapPatterns.h"
#include "TrailEffects.h"

std::uint32_t* frameBuffer = nullptr;
float timeValue = 0;

namespace {

constexpr long double AnglePerTime = 0.0026041666666666665;  // 1/384
constexpr long double SecondAngleRatio = 1.4426950408889634;  // log2 e
constexpr int LastAge = 255;

// A point's blend constants in 16-bit lanes: blue, green and red take
// v = (31 old + target + 31) >> 5, intensity takes n = (3 I + shade + 3) >> 2.
// The right shifts are done as the high half of a product with 2^11 or 2^14,
// so that one instruction serves both.
struct TapBlend {
    __m128i add;
};

constexpr short ColourWeight = 31;
constexpr short IntensityWeight = 3;

TapBlend PrepareBlend(std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    const std::uint32_t r = (shade * static_cast<std::uint32_t>(red)) >> 8;
    const std::uint32_t g = (shade * static_cast<std::uint32_t>(green)) >> 8;
    const std::uint32_t b = (2 * shade - r - g) >> 1;
    return {_mm_setr_epi16(static_cast<short>(b + 31), static_cast<short>(g + 31), static_cast<short>(r + 31),
                           static_cast<short>(shade + 3), 0, 0, 0, 0)};
}

// PlotTap on a whole word, for shades up to 256 and colour indices 0 to 256.
// Lanes hold at most 31 * 255 + 256 + 31 < 2^13, so 16-bit lanes suffice. A
// colour byte becomes max(old, v) (v is above it exactly when the target
// is), its low 8 bits kept; the intensity becomes n unless I >= n + 2, when
// the whole tap is refused.
void BlendTap(std::uint32_t* pixel, const TapBlend& blend)
{
    const __m128i weights = _mm_setr_epi16(ColourWeight, ColourWeight, ColourWeight, IntensityWeight, 0, 0, 0, 0);
    const __m128i shifts = _mm_setr_epi16(1 << 11, 1 << 11, 1 << 11, 1 << 14, 0, 0, 0, 0);
    const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
    const __m128i word = _mm_cvtsi32_si128(static_cast<int>(*pixel));
    const __m128i old = _mm_unpacklo_epi8(word, _mm_setzero_si128());
    const __m128i blended = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(old, weights), blend.add), shifts);
    const __m128i result = _mm_or_si128(_mm_and_si128(_mm_max_epi16(old, blended), colourLanes),
                                        _mm_andnot_si128(colourLanes, blended));
    // Refused when I > n + 1: the intensity lane's comparison, spread to all.
    const __m128i refused = _mm_shufflelo_epi16(_mm_cmpgt_epi16(old, _mm_add_epi16(blended, _mm_set1_epi16(1))),
                                                _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i kept = _mm_and_si128(_mm_or_si128(_mm_and_si128(refused, old), _mm_andnot_si128(refused, result)),
                                       _mm_set1_epi16(0xFF));
    *pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(kept, kept)));
}

constexpr bool BlendsAsWords(std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    return shade <= 256 && red >= 0 && red <= 256 && green >= 0 && green <= 256;
}

// The plotter's scratch: one batch of projected points.
struct PlotterState {
    CertifiedBatch projected;
};
PlotterState plotter{};

// Taps of one point on the given pixels, in order: each as one word where
// the shade and colour indices allow, otherwise through PlotTap.
void PlotTapsAsWords(const std::uint32_t* pixel, int taps, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    if (!BlendsAsWords(shade, red, green)) {
        for (int tap = 0; tap < taps; ++tap)
            PlotTap(pixel[tap], shade, red, green);
        return;
    }
    const TapBlend blend = PrepareBlend(shade, red, green);
    for (int tap = 0; tap < taps; ++tap)
        BlendTap(frameBuffer + pixel[tap], blend);
}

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
    PlotTapsAsWords(pixel, 3, static_cast<std::uint32_t>(projected.shade[k]), sampleRing.colourIndices[i - 3],
                    sampleRing.colourIndices[i - 4]);
}

// Completes the points the kernel could not certify in extended precision.
void ProjectPendingPoints(CertifiedBatch& projected, int start, const FrameAngles& angles)
{
    for (int p = 0; p < projected.pendingCount; ++p) {
        const int k = projected.pending[p];
        const RotatedPoint rotated = RotatePoint(start + k, angles);
        const std::int32_t row = RowOf<TruncateToInt32Fast>(rotated);
        const std::int32_t col = ColumnOf<TruncateToInt32Fast>(rotated);
        projected.inside[k] = RowInside(row) & ColumnInside(col);
        // Wrapping, as in the kernels: the base matters only inside.
        projected.base[k] =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(row) * FrameWidth + static_cast<std::uint32_t>(col));
        projected.shade[k] = static_cast<std::int32_t>(ShadeOf<TruncateToInt32Fast>(rotated));
    }
}

// The batch's taps in point order: whole groups of points by the vector
// kernel, and point by point where it declines a group.
void PlotBatchTaps(const CertifiedBatch& projected, int start, int count, TapGroupKernel blendGroups)
{
    int k = 0;
    while (k < count) {
        k = blendGroups(projected, start, k, count, sampleRing.colourIndices, frameBuffer);
        for (const int end = std::min(k + TapGroup, count); k < end; ++k)
            PlotProjectedPoint(projected, k, start + k);
    }
}

}  // namespace

FrameAngles ComputeFrameAngles(float time)
{
    const long double scaled = static_cast<long double>(time) * AnglePerTime;
    const auto theta1 = static_cast<double>(scaled);
    const auto theta2 = static_cast<double>(scaled * SecondAngleRatio);
    return {static_cast<float>(std::sin(theta1)), static_cast<float>(std::cos(theta1)),
            static_cast<float>(std::sin(theta2)), static_cast<float>(std::cos(theta2))};
}

// The straightforward plotter's points and taps, reordered for speed: a
// batch of points is projected first, in double precision four or two at a
// time and certified against the extended arithmetic (the few it cannot
// certify are projected in extended precision); then the batch's taps are
// blended in point order, eight or four points at a time where no two of
// them share a pixel, otherwise point by point, each tap as one word.
void PlotPoints(const FrameAngles& angles)
{
    CertifiedBatch& projected = plotter.projected;
    const bool avx2 = HaveAvx2Kernels();
    const auto projectBatch = avx2 ? ProjectBatchAvx2 : ProjectBatchSse2;
    const auto blendGroups = avx2 ? BlendTapGroupsAvx2 : BlendTapGroupsSse2;
    for (int start = FirstPoint; start < RingSize; start += ProjectionBatch) {
        const int count = std::min(ProjectionBatch, RingSize - start);
        projectBatch(sampleRing.samples, start, count, angles, projected);
        ProjectPendingPoints(projected, start, angles);
        PlotBatchTaps(projected, start, count, blendGroups);
    }
}

void PlotTapAsWord(std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    PlotTapsAsWords(&pixel, 1, shade, red, green);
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
