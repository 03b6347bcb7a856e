// Which instruction set the core uses, for its kernels and the generator's
// sines alike. It chooses once: at the first frame the best this processor
// runs, unless a front end has chosen before (the render tool's --kernels,
// or SINECLOUD_KERNELS in every front end).
#pragma once

enum class KernelChoice { Auto, Portable, Sse2, Avx2, Simd128, Neon };

// Uses this set from now on; false, and no change, where the build or the
// processor lacks it. Auto is the best available.
bool ChooseKernels(KernelChoice choice);
// Sets choice to the one named "auto", "portable", "sse2", "avx2",
// "simd128" or "neon" (whether or not this build has it); false for any
// other name.
bool KernelChoiceNamed(const char* name, KernelChoice& choice);
