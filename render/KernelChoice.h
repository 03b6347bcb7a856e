// Which instruction set's kernels the core uses. It chooses once: at the
// first frame the best this processor runs, unless a front end has chosen
// before (the render tool's --kernels, so that tests reach every set).
// Choosing also sets the generator's sines: four at once with the AVX2
// set where that gives the library's bits, one by one with SSE2.
#pragma once

enum class KernelChoice { Auto, Portable, Sse2, Avx2 };

// Whether this build has the set and the processor runs it.
bool KernelsAvailable(KernelChoice choice);
// Uses this set from now on; false, and no change, where it is unavailable.
bool ChooseKernels(KernelChoice choice);
// "portable", "sse2" or "avx2": the set in use, choosing it if none is yet.
const char* ChosenKernelsName();
