// The trail effects' entry: the feedback shifts, then the fastest kernel the
// processor runs; and the one check for AVX2 that every kernel choice uses.
#include "FrameBuffer.h"
#include "TrailEffects.h"
#include "ProjectionKernels.h"
#include "TrailKernels.h"

#if SINECLOUD_AVX2_KERNEL
namespace {

struct TrailDispatch {
    bool checked;
    bool avx2;
};
TrailDispatch trailDispatch{};

}  // namespace
#endif

bool HaveAvx2Kernels()
{
#if SINECLOUD_AVX2_KERNEL
    if (!trailDispatch.checked) {
        __builtin_cpu_init();
        trailDispatch = {true, __builtin_cpu_supports("avx2") != 0};
    }
    return trailDispatch.avx2;
#else
    return false;
#endif
}

#if !SINECLOUD_AVX2_KERNEL
// Never chosen where this build has no AVX2 kernels.
void TrailPassesAvx2(std::uint32_t* words, FeedbackShift shift)
{
    TrailPassesSse2(words, shift);
}

void ProjectBatchAvx2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out)
{
    ProjectBatchSse2(samples, first, count, angles, out);
}

int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    return BlendTapGroupsSse2(batch, first, k, count, colour, pixels);
}
#endif

void ApplyTrailEffects(float a, float b)
{
    const FeedbackShift shift = ComputeFeedbackShift(a, b);
    if (HaveAvx2Kernels())
        TrailPassesAvx2(frameBuffer, shift);
    else
        TrailPassesSse2(frameBuffer, shift);
}
