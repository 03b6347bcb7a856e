// The kernel sets and the one choice between them.
#include "Kernels.h"

#include "FourSines.h"

TrailScratch trailScratch{};

namespace {

constexpr KernelSet Sse2Set{KernelChoice::Sse2, "sse2", 4, TrailPassesSse2, ProjectBatchSse2, BlendTapGroupsSse2};
#if SINECLOUD_AVX2_KERNEL
constexpr KernelSet Avx2Set{KernelChoice::Avx2, "avx2", 8, TrailPassesAvx2, ProjectBatchAvx2, BlendTapGroupsAvx2};
#endif

struct KernelState {
    bool probed;
    int availableCount;
    const KernelSet* available[2];
    const KernelSet* active;
};
KernelState kernelState{};

// Asks the processor once what it runs.
void ProbeKernels()
{
    if (kernelState.probed)
        return;
    kernelState.probed = true;
    kernelState.available[kernelState.availableCount++] = &Sse2Set;
#if SINECLOUD_AVX2_KERNEL
    __builtin_cpu_init();
    // The AVX2 projection fuses its multiply-adds. Processors with AVX2 have
    // FMA too, but a virtual machine may hide it.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        kernelState.available[kernelState.availableCount++] = &Avx2Set;
#endif
}

const KernelSet* Find(KernelChoice choice)
{
    ProbeKernels();
    if (choice == KernelChoice::Auto)
        return kernelState.available[kernelState.availableCount - 1];
    for (int k = 0; k < kernelState.availableCount; ++k)
        if (kernelState.available[k]->choice == choice)
            return kernelState.available[k];
    return nullptr;
}

}  // namespace

bool KernelsAvailable(KernelChoice choice) { return Find(choice) != nullptr; }

bool ChooseKernels(KernelChoice choice)
{
    const KernelSet* set = Find(choice);
    if (set == nullptr)
        return false;
    kernelState.active = set;
    // The generator's sines go with the set, so that forcing SSE2 reaches
    // the library's one by one as well.
    ChooseFourSines(set->choice == KernelChoice::Avx2 && FourSinesAvailable());
    return true;
}

const KernelSet& ActiveKernels()
{
    if (kernelState.active == nullptr)
        kernelState.active = Find(KernelChoice::Auto);
    return *kernelState.active;
}

const char* ChosenKernelsName() { return ActiveKernels().name; }

std::span<const KernelSet* const> AvailableKernelSets()
{
    ProbeKernels();
    return {kernelState.available, static_cast<std::size_t>(kernelState.availableCount)};
}
