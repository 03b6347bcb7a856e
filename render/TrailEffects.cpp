// The trail effects' entry: the feedback shifts, then the chosen kernel.
#include "TrailEffects.h"

#include "sinecloud/Extended.h"
#include "FrameBuffer.h"
#include "Kernels.h"

namespace {

// A shift into [0, modulus); the guard is for arguments outside -1..1 or NaN,
// which RenderFrame never passes but which must not index outside the image.
int ShiftFromArgument(float argument, int modulus)
{
    const int whole = TruncateToInt32(Extended{240} * argument + 240);
    const int shift = whole % modulus;
    return shift < 0 ? shift + modulus : shift;
}

}  // namespace

FeedbackShift ComputeFeedbackShift(float a, float b)
{
    return {ShiftFromArgument(b, FrameHeight), ShiftFromArgument(a, FrameWidth)};
}

void ApplyTrailEffects(float a, float b)
{
    ActiveKernels().trailPasses(frameBuffer, ComputeFeedbackShift(a, b));
}
