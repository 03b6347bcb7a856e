// SINECLOUD_KERNELS, which puts any front end on one instruction set.
#pragma once

#include <string>

// Chooses the set SINECLOUD_KERNELS names (auto, portable, sse2, avx2, simd128 or neon) before the
// first frame; unset or empty, it leaves the core's own choice. False, with
// a one-line reason, where the value names no set or one this processor or
// build lacks: the core then chooses as if the variable were unset.
bool ApplyKernelsVariable(std::string& error);
