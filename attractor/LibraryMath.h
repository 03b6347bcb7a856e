// The library's double sine and cosine as the core takes them: glibc's or
// the Windows runtime's own, and in the portable core the copy of glibc's
// form without FMA, so that such a build draws Linux's pictures. Internal
// linkage, so that a copy compiled for AVX2 never stands in for another.
#pragma once

#include <cmath>

#if SINECLOUD_PORTABLE_CORE
#include "GlibcSine.h"
#endif

namespace {

#if !SINECLOUD_PORTABLE_CORE
[[maybe_unused]] double LibrarySine(double x) { return std::sin(x); }
[[maybe_unused]] double LibraryCosine(double x) { return std::cos(x); }
#else
[[maybe_unused]] double LibrarySine(double x) { return GlibcSine(x); }
[[maybe_unused]] double LibraryCosine(double x) { return GlibcCosine(x); }
#endif

}  // namespace
