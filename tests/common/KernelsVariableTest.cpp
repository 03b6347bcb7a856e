#include <gtest/gtest.h>

#include <cstdlib>

#include "FourSines.h"
#include "Kernels.h"
#include "KernelsVariable.h"

namespace {

// Sets the variable, or removes it for nullptr (on Windows an empty value
// removes it too).
void SetVariable(const char* value)
{
#ifdef _WIN32
    _putenv_s("SINECLOUD_KERNELS", value == nullptr ? "" : value);
#else
    if (value == nullptr)
        unsetenv("SINECLOUD_KERNELS");
    else
        setenv("SINECLOUD_KERNELS", value, 1);
#endif
}

bool Available(KernelChoice choice)
{
    for (const KernelSet* set : AvailableKernelSets())
        if (set->choice == choice)
            return true;
    return false;
}

// A set other than this one where the build has two, so that a choice not
// made shows.
KernelChoice Other(KernelChoice choice)
{
    const auto& sets = AvailableKernelSets();
    return sets.front()->choice != choice ? sets.front()->choice : sets.back()->choice;
}

// Each value from a start other than the set it names. The portable set is
// in every build; sse2 and avx2 only in some (x86, and avx2 where the
// processor runs it), and a name the build lacks is refused.
TEST(KernelsVariableTest, ChoosesTheNamedSetOrRefusesAndChoosesNothing)
{
    const KernelChoice best = AvailableKernelSets().back()->choice;
    ASSERT_TRUE(Available(KernelChoice::Portable));
    const struct {
        const char* value;
        KernelChoice start;
        bool accepted;
        KernelChoice chosen;
    } cases[] = {
        {nullptr, Other(best), true, Other(best)},
        {"", Other(best), true, Other(best)},
        {"portable", Other(KernelChoice::Portable), true, KernelChoice::Portable},
        {"sse2", Other(KernelChoice::Sse2), Available(KernelChoice::Sse2),
         Available(KernelChoice::Sse2) ? KernelChoice::Sse2 : Other(KernelChoice::Sse2)},
        {"avx2", Other(KernelChoice::Avx2), Available(KernelChoice::Avx2),
         Available(KernelChoice::Avx2) ? KernelChoice::Avx2 : Other(KernelChoice::Avx2)},
        {"neon", Other(KernelChoice::Neon), Available(KernelChoice::Neon),
         Available(KernelChoice::Neon) ? KernelChoice::Neon : Other(KernelChoice::Neon)},
        {"simd128", Other(KernelChoice::Simd128), Available(KernelChoice::Simd128),
         Available(KernelChoice::Simd128) ? KernelChoice::Simd128 : Other(KernelChoice::Simd128)},
        {"auto", Other(best), true, best},
        {"bogus", Other(best), false, Other(best)},
        {"portable ", best, false, best},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ChooseKernels(c.start));
        SetVariable(c.value);
        std::string error;
        const char* what = c.value == nullptr ? "unset" : c.value;
        EXPECT_EQ(ApplyKernelsVariable(error), c.accepted) << what;
        EXPECT_EQ(error.empty(), c.accepted) << what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << what;
        EXPECT_EQ(ActiveKernels().choice, c.chosen) << what;
        // The generator's sines go with the set: four at once only on AVX2.
        EXPECT_TRUE(ActiveKernels().choice == KernelChoice::Avx2 || !UsingFourSines()) << what;
    }
    SetVariable(nullptr);
}

}  // namespace
