// The kernel set on ARM64's NEON, four pixels or points per step, two
// doubles in the projection.
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"
#include "WordOps.h"
#include "neon/Ops.h"
#include "sinecloud/Rotation.h"

namespace sinecloud::neon {
namespace {
#include "TrailKernel.inc"
#include "ProjectionKernel.inc"
#include "TapKernel.inc"
}  // namespace
}  // namespace sinecloud::neon

extern const KernelSet NeonSet{KernelChoice::Neon,
                                   "neon",
                                   sinecloud::neon::Ops::Lanes,
                                   sinecloud::neon::TrailPasses,
                                   sinecloud::neon::ProjectBatch,
                                   sinecloud::neon::BlendTapGroups<sinecloud::neon::TapWords>};
