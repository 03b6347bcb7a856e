// The kernel set on WebAssembly's SIMD128, four pixels or points per step,
// two doubles in the projection: an object of its own, compiled with
// -msimd128 and linked only into the SIMD build's modules.
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"
#include "WordOps.h"
#include "simd128/Ops.h"
#include "sinecloud/Rotation.h"

namespace sinecloud::simd128 {
namespace {
#include "TrailKernel.inc"
#include "ProjectionKernel.inc"
#include "TapKernel.inc"
}  // namespace
}  // namespace sinecloud::simd128

extern const KernelSet Simd128Set{KernelChoice::Simd128,
                                   "simd128",
                                   sinecloud::simd128::Ops::Lanes,
                                   sinecloud::simd128::TrailPasses,
                                   sinecloud::simd128::ProjectBatch,
                                   sinecloud::simd128::BlendTapGroups<sinecloud::simd128::TapWords>};
