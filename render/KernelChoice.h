// Which instruction set the core uses, for its kernels and the generator's
// sines alike. It chooses once: at the first frame the best this processor
// runs, unless a front end has chosen before (the render tool's --kernels,
// or SINECLOUD_KERNELS in every front end).
#pragma once

enum class KernelChoice { Auto, Portable, Sse2, Avx2 };

// Uses this set from now on; false, and no change, where the build or the
// processor lacks it. Auto is the best available.
bool ChooseKernels(KernelChoice choice);
// Sets choice to the one named "auto", "sse2" or "avx2"; false for any
// other name (the portable set is chosen by ChooseKernels only, or as the
// best where there is no x86).
bool KernelChoiceNamed(const char* name, KernelChoice& choice);
