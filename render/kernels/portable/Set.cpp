// The kernel set without vector instructions, for targets that have no set
// of their own (WebAssembly without SIMD128): the same kernels as every
// set's, on four plain 32-bit lanes and one double at a time. Every build
// has it, so that the kernels' tests hold it to the same words as the others.
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"
#include "WordOps.h"
#include "portable/Ops.h"
#include "sinecloud/Rotation.h"

namespace sinecloud::portable {
namespace {
#include "TrailKernel.inc"
#include "ProjectionKernel.inc"
#include "TapKernel.inc"
}  // namespace
}  // namespace sinecloud::portable

extern const KernelSet PortableSet{KernelChoice::Portable,
                                   "portable",
                                   sinecloud::portable::Ops::Lanes,
                                   sinecloud::portable::TrailPasses,
                                   sinecloud::portable::ProjectBatch,
                                   sinecloud::portable::BlendTapGroups<sinecloud::portable::TapWords>};
