// The trail effects' entry: the feedback shifts, then the fastest kernel the
// processor runs. AVX2 is looked for once; SSE2 is always there.
#include "FrameBuffer.h"
#include "TrailEffects.h"
#include "TrailKernels.h"

namespace {

struct TrailDispatch {
    bool checked;
    bool avx2;
};
TrailDispatch trailDispatch{};

}  // namespace

bool HaveAvx2Kernel()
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
// Never chosen where this build has no AVX2 kernel.
void TrailPassesAvx2(std::uint32_t* words, FeedbackShift shift)
{
    TrailPassesSse2(words, shift);
}
#endif

void ApplyTrailEffects(float a, float b)
{
    const FeedbackShift shift = ComputeFeedbackShift(a, b);
    if (HaveAvx2Kernel())
        TrailPassesAvx2(frameBuffer, shift);
    else
        TrailPassesSse2(frameBuffer, shift);
}
