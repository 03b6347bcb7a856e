// The one check for AVX2 that every kernel choice uses, and, in builds
// without AVX2 kernels, the stand-ins that keep their names linkable.
#include "Cpu.h"

#include "ProjectionKernels.h"
#include "TrailKernels.h"

#if SINECLOUD_AVX2_KERNEL
namespace {

struct KernelDispatch {
    bool checked;
    bool avx2;
};
KernelDispatch kernelDispatch{};

}  // namespace
#endif

bool HaveAvx2Kernels()
{
#if SINECLOUD_AVX2_KERNEL
    if (!kernelDispatch.checked) {
        __builtin_cpu_init();
        kernelDispatch = {true, __builtin_cpu_supports("avx2") != 0};
    }
    return kernelDispatch.avx2;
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
