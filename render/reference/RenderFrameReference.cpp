// The plotter's straightforward form, point by point and tap by tap
// through PlotTap, and a frame built from the straightforward stages.
#include "AttractorTesting.h"
#include "FrameBuffer.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "Projection.h"
#include "Reference.h"
#include "TrailEffects.h"

void PlotPointsReference(const FrameAngles& angles)
{
    const std::int32_t* colour = sampleRing.colourIndices;
    for (int i = FirstPoint; i < RingSize; ++i) {
        // The row is tested before the column is computed.
        const RotatedPoint rotated = RotatePoint(i, angles);
        ProjectedPoint point;
        point.row = RowOf<TruncateToInt32>(rotated);
        if (!RowInside(point.row))
            continue;
        point.col = ColumnOf<TruncateToInt32>(rotated);
        if (!ColumnInside(point.col))
            continue;
        point.shade = ShadeOf<TruncateToInt32>(rotated);
        for (int tap = 0; tap < 3; ++tap)
            PlotTap(frameBuffer, TapPixel(point, i, tap), point.shade, colour[i - RedIndexLag],
                    colour[i - GreenIndexLag]);
    }
}

void ApplyTrailEffectsReference(float a, float b)
{
    FadePixels(frameBuffer);
    BlurHorizontally(frameBuffer);
    BlurVertically(frameBuffer);
    AddFeedback(frameBuffer, ComputeFeedbackShift(a, b));
}

void RenderFrameReference()
{
    const FrameAngles angles = ComputeFrameAngles(timeValue);
    ApplyTrailEffectsReference(angles.s1, angles.s2);
    AdvanceAttractorReference();
    PlotPointsReference(angles);
    CountFrameIntoAge();
}
