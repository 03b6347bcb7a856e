/*
 * Turns the environment's value into a kernel choice in two steps, first looking up the name and
 * then asking the core to switch, so that each failure has its own message; error is written only
 * on failure.
 */
#include "KernelsVariable.h"

#include <cstdlib>

#include "sinecloud/Core.h"

bool ApplyKernelsVariable(std::string& error)
{
    const char* value = std::getenv("SINECLOUD_KERNELS");
    if (value == nullptr || *value == '\0')
        return true;
    sinecloud::KernelChoice choice{};
    if (!sinecloud::KernelChoiceNamed(value, choice)) {
        error = std::string("SINECLOUD_KERNELS=") + value + ": not auto, portable, sse2, avx2, simd128 or neon";
        return false;
    }
    if (!sinecloud::ChooseKernels(choice)) {
        error = std::string("SINECLOUD_KERNELS=") + value + ": this processor or build has no such kernel set";
        return false;
    }
    return true;
}
