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

// Each value from the same start, a set other than the one it names, so
// that a choice not made shows.
TEST(KernelsVariableTest, ChoosesTheNamedSetOrRefusesAndChoosesNothing)
{
    const KernelChoice best = AvailableKernelSets().back()->choice;
    const struct {
        const char* value;
        KernelChoice start;
        bool accepted;
        KernelChoice chosen;
    } cases[] = {
        {nullptr, KernelChoice::Sse2, true, KernelChoice::Sse2},
        {"", KernelChoice::Sse2, true, KernelChoice::Sse2},
        {"sse2", best, true, KernelChoice::Sse2},
        {"auto", KernelChoice::Sse2, true, best},
        {"avx2", KernelChoice::Sse2, Available(KernelChoice::Avx2),
         Available(KernelChoice::Avx2) ? KernelChoice::Avx2 : KernelChoice::Sse2},
        {"portable", KernelChoice::Sse2, true, KernelChoice::Portable},
        {"neon", KernelChoice::Sse2, Available(KernelChoice::Neon),
         Available(KernelChoice::Neon) ? KernelChoice::Neon : KernelChoice::Sse2},
        {"bogus", KernelChoice::Sse2, false, KernelChoice::Sse2},
        {"sse2 ", best, false, best},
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
        // The generator's sines go with the set: never four at once on SSE2.
        EXPECT_TRUE(ActiveKernels().choice != KernelChoice::Sse2 || !UsingFourSines()) << what;
    }
    SetVariable(nullptr);
}

}  // namespace
