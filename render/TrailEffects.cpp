// The trail effects' entry: the feedback shifts, then the fastest kernel the
// processor runs.
#include "TrailEffects.h"

#include "FrameBuffer.h"
#include "TrailKernels.h"

void ApplyTrailEffects(float a, float b)
{
    const FeedbackShift shift = ComputeFeedbackShift(a, b);
    if (HaveAvx2Kernels())
        TrailPassesAvx2(frameBuffer, shift);
    else
        TrailPassesSse2(frameBuffer, shift);
}
