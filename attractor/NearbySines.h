// The four sines of an iteration as the generator takes them where it does
// not take them four at once: the orbit's two, then the perturbed orbit's
// two, each near the orbit's.
#pragma once

#include "GeneratorSteps.h"
#include "PlatformSine.h"

namespace {

#if defined(__MINGW32__) && defined(__i386__)
// The orbit's two sines by fsin, and the perturbed orbit's from them where
// that is certain (see PerturbedSines), else by fsin too. Its tests in
// double precision hold under rounding to nearest, which the generator
// checks once a frame.
struct NearbySines {
    static void Sines(const double* in, double* out)
    {
        Extended orbit[2];
        for (int k = 0; k < 2; ++k) {
            if (NotFinite(in[k])) [[unlikely]] {
                out[k] = NotFiniteSine(in[k]);
                orbit[k] = 0;  // PerturbedSines refuses an a that is not finite
            } else {
                orbit[k] = X87Sine(in[k]);
                StoreRounded(orbit[k], out[k]);
            }
        }
        if (const int refused = PerturbedSines(in, orbit, out)) [[unlikely]] {
            for (int k = 0; k < 2; ++k)
                if (refused >> k & 1)
                    out[k + 2] = PlatformSine(in[k + 2]);
        }
    }
};
#else
using NearbySines = OneByOne<PlatformSine>;
#endif

}  // namespace
