// The kernel sets, and the one choice of instruction set for the kernels
// and the generator's sines, from one probe of the processor.
#include "Kernels.h"

#include <cstring>

#include "FourSines.h"

TrailScratch trailScratch{};

#if SINECLOUD_SIMD128_KERNELS
// Defined only in the modules that link the SIMD128 object: an engine
// without SIMD128 refuses a module with any of its instructions, so the
// scalar module must leave it out.
[[gnu::weak]] extern const KernelSet Simd128Set;
#endif

namespace {

// The sets the processor runs, asked once; then the set in use.
struct InstructionSetState {
    bool probed;
    int availableCount;
    const KernelSet* available[3];  // the portable set and at most two others
    const KernelSet* active;
};
InstructionSetState instructionSets{};

void ProbeProcessor()
{
    InstructionSetState& s = instructionSets;
    if (s.probed)
        return;
    s.probed = true;
    s.available[s.availableCount++] = &PortableSet;
#if SINECLOUD_SIMD128_KERNELS
    if (&Simd128Set != nullptr)
        s.available[s.availableCount++] = &Simd128Set;
#endif
#if SINECLOUD_NEON_KERNELS
    s.available[s.availableCount++] = &NeonSet;
#endif
#if SINECLOUD_X86_KERNELS
    s.available[s.availableCount++] = &Sse2Set;
    __builtin_cpu_init();
    // The AVX2 projection and the four sines fuse their multiply-adds.
    // Processors with AVX2 have FMA too, but a virtual machine may hide it.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        s.available[s.availableCount++] = &Avx2Set;
#endif
}

const KernelSet* Find(KernelChoice choice)
{
    ProbeProcessor();
    if (choice == KernelChoice::Auto)
        return instructionSets.available[instructionSets.availableCount - 1];
    for (int k = 0; k < instructionSets.availableCount; ++k)
        if (instructionSets.available[k]->choice == choice)
            return instructionSets.available[k];
    return nullptr;
}

void Use(const KernelSet& set)
{
    instructionSets.active = &set;
    // The four sines run on AVX2 and FMA, and only where the library's
    // sine is the form they copy.
    UseFourSines(set.choice == KernelChoice::Avx2 && LibraryHasFourSines());
}

const KernelSet& Active()
{
    if (instructionSets.active == nullptr)
        Use(*Find(KernelChoice::Auto));
    return *instructionSets.active;
}

}  // namespace

bool sinecloud::ChooseKernels(KernelChoice choice)
{
    const KernelSet* set = Find(choice);
    if (set == nullptr)
        return false;
    Use(*set);
    return true;
}

bool sinecloud::KernelChoiceNamed(const char* name, KernelChoice& choice)
{
    constexpr struct {
        const char* name;
        KernelChoice choice;
    } names[] = {{"auto", KernelChoice::Auto},       {"portable", KernelChoice::Portable},
                 {"sse2", KernelChoice::Sse2},       {"avx2", KernelChoice::Avx2},
                 {"simd128", KernelChoice::Simd128}, {"neon", KernelChoice::Neon}};
    for (const auto& entry : names)
        if (std::strcmp(name, entry.name) == 0) {
            choice = entry.choice;
            return true;
        }
    return false;
}

const KernelSet& ActiveKernels() { return Active(); }

std::span<const KernelSet* const> AvailableKernelSets()
{
    ProbeProcessor();
    return {instructionSets.available, static_cast<std::size_t>(instructionSets.availableCount)};
}
