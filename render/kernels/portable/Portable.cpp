// The kernel set without vector instructions, for processors that have
// neither SSE2 nor AVX2 (WebAssembly): the trail passes in their
// straightforward form, the certified projection one point at a time, and
// the taps one point per group. Every x86 build has it too, so that the
// kernels' tests hold it to the same words as the others.
#include <cmath>

#include "FrameBuffer.h"
#include "Kernels.h"
#include "ProjectionConstants.h"
#include "TapPatterns.h"
#include "sinecloud/BitCast.h"

namespace {

// Not within the margin of an integer; the truncation needs |v| < 2^31,
// and a value beyond, or NaN, is not certain.
bool FarFromInteger(double v)
{
    if (!(std::fabs(v) < 0x1p31))
        return false;
    const double distance = std::fabs(v - static_cast<double>(static_cast<std::int32_t>(v)));
    return distance > CertifyMargin && distance < 1 - CertifyMargin;
}

// The low 29 bits of the quotient's significand far from the float
// midpoint 2^28, as the vector kernels test them.
bool FarFromFloatMidpoint(double q)
{
    const auto low = static_cast<std::uint32_t>(BitCast<std::uint64_t>(q));
    const std::uint32_t moved = (low + (MidpointMargin - (1u << 28))) & ((1u << 29) - 1);
    return moved > 2 * MidpointMargin;
}

bool AtMostOne(double q) { return std::fabs(q) <= 1.0; }

// ProjectionKernel.inc's steps for one point, in the same order and
// roundings as its SSE2 form (each multiply-add in two steps).
void ProjectBatchPortable(const float* samples, int first, int count, const FrameAngles& f, CertifiedBatch& out)
{
    const double s1 = f.s1, c1 = f.c1, s2 = f.s2, c2 = f.c2;
    int pending = 0;
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        const double q1 = samples[i - 1], q2 = samples[i], q3 = samples[i - 2];
        const double t = s1 * q1 + c1 * q2;
        const double y = c1 * q1 - s1 * q2;
        const double x = c2 * t + s2 * q3;
        const double u = c2 * q3 - s2 * t;
        const double depth = u + 1.0;
        bool ok = AtMostOne(q1) && AtMostOne(q2) && AtMostOne(q3) && depth >= SmallestDepth;
        const double quotient = FocalFactor / depth;
        const auto scale = static_cast<double>(static_cast<float>(quotient));
        const double rowSum = y * scale + CentreRow;
        const double colSum = x * scale + CentreColumn;
        const double shadeSum = ShadeAtCentre - (u * static_cast<double>(DepthToShade)) * ShadeScale;
        ok = ok && FarFromFloatMidpoint(quotient) && FarFromInteger(rowSum) && FarFromInteger(colSum) &&
             FarFromInteger(shadeSum);
        if (!ok) {
            out.pending[pending++] = k;
            continue;
        }
        const auto row = static_cast<std::int32_t>(rowSum), col = static_cast<std::int32_t>(colSum);
        const bool inside = row >= 0 && row <= FrameHeight - 2 && col >= 0 && col <= FrameWidth - 2;
        out.inside[k] = inside ? 1 : 0;
        out.base[k] = inside ? row * FrameWidth + col : 0;
        out.shade[k] = static_cast<std::int32_t>(shadeSum);
    }
    out.pendingCount = pending;
}

// Groups of one point: each point's taps blended in turn, as the caller
// would blend them, but for a point whose shade or colour indices the
// vector kernels refuse, which is left to the caller as they leave it.
int BlendTapGroupsPortable(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                           std::uint32_t* pixels)
{
    for (; k < count; ++k) {
        if (!batch.inside[k])
            continue;
        const int i = first + k;
        const std::int32_t shade = batch.shade[k], red = colour[i - 3], green = colour[i - 4];
        if (shade < 0 || shade > 255 || red < 0 || red > 256 || green < 0 || green > 256)
            return k;
        const auto base = static_cast<std::uint32_t>(batch.base[k]);
        const int pattern = i & (TapPatterns - 1);
        std::uint32_t pixel[3];
        for (int tap = 0; tap < 3; ++tap)
            pixel[tap] = base + static_cast<std::uint32_t>(tapPatterns.offset[tap][pattern]);
        PlotTapsAsWords(pixels, pixel, 3, static_cast<std::uint32_t>(shade), red, green);
    }
    return count;
}

void TrailPassesPortable(std::uint32_t* words, FeedbackShift shift)
{
    FadePixels(words);
    BlurHorizontally(words);
    BlurVertically(words);
    AddFeedback(words, shift);
}

}  // namespace

extern const KernelSet PortableSet{KernelChoice::Portable, "portable", 1, TrailPassesPortable, ProjectBatchPortable,
                            BlendTapGroupsPortable};
