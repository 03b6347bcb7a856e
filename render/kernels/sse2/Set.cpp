// The kernel set on SSE2, four pixels or points per step, two doubles in
// the projection: every x86-64 processor and every 32-bit Windows machine
// this runs on has it.
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"
#include "WordOps.h"
#include "sinecloud/Rotation.h"
#include "sse2/Ops.h"

namespace sinecloud::sse2 {
namespace {
#include "TrailKernel.inc"
#include "ProjectionKernel.inc"
#include "TapKernel.inc"
}  // namespace
}  // namespace sinecloud::sse2

extern const KernelSet Sse2Set{KernelChoice::Sse2,
                               "sse2",
                               sinecloud::sse2::Ops::Lanes,
                               sinecloud::sse2::TrailPasses,
                               sinecloud::sse2::ProjectBatch,
                               sinecloud::sse2::BlendTapGroups<sinecloud::sse2::TapWords>};
