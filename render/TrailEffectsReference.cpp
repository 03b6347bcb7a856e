// Trail effects in their straightforward form, written the way the passes
// read: every pass sweeps the whole picture in place, treating each pixel as
// one 32-bit word so that carries and borrows run from blue toward intensity.
// The fast kernels must give the same words; the tests hold them to this.
#include "TrailEffects.h"

#include "Extended.h"
#include "FrameBuffer.h"

namespace {

// A shift into [0, modulus); the guard is for arguments outside -1..1 or NaN,
// which RenderFrame never passes but which must not index outside the image.
int ShiftFromArgument(float argument, int modulus)
{
    const int whole = TruncateToInt32(240.0L * argument + 240);
    const int shift = whole % modulus;
    return shift < 0 ? shift + modulus : shift;
}

// Forward then backward: each step reads only words this sweep has not yet
// rewritten, so no copy of the picture is needed.
void BlurAlong(int stride)
{
    std::uint32_t* w = frameBuffer;
    const int last = FramePixels - stride;
    for (int i = 0; i < last; ++i)
        w[i] = AveragePixels(w[i], w[i + stride]);
    for (int i = last - 1; i >= 0; --i)
        w[i + stride] = AveragePixels(w[i], w[i + stride]);
}

}  // namespace

void FadePixels()
{
    std::uint32_t* w = frameBuffer;
    for (int i = 0; i < FramePixels; ++i)
        w[i] -= ((w[i] + 0x0F0F0F0Fu) >> 4) & 0x0F0F0F0Fu;
    // The intensity byte fades a second time.
    for (int i = 0; i < FramePixels; ++i)
        w[i] -= ((w[i] + 0x0F000000u) >> 4) & 0x0F000000u;
}

// The whole picture is one line: column 319 neighbours the next row's column 0.
void BlurHorizontally() { BlurAlong(1); }

void BlurVertically() { BlurAlong(FrameWidth); }

FeedbackShift ComputeFeedbackShift(float a, float b)
{
    return {ShiftFromArgument(b, FrameHeight), ShiftFromArgument(a, FrameWidth)};
}

// Sources are read from the picture as this pass leaves it, so a source that
// was already a destination is read with its addition.
void AddFeedback(FeedbackShift shift)
{
    std::uint32_t* w = frameBuffer;
    int r = shift.row;
    for (int y = 0; y < FrameHeight; ++y) {
        int s = shift.column;
        for (int x = 0; x < FrameWidth; ++x) {
            const std::uint32_t source = w[r * FrameWidth + s];
            w[y * FrameWidth + x] += ((source + 3) >> 12) & 0x000F0F0Fu;
            s += 2;
            if (s >= FrameWidth)
                s -= FrameWidth;
        }
        r += 2;
        if (r > FrameHeight - 1)
            r -= FrameHeight;
    }
}

void ApplyTrailEffectsReference(float a, float b)
{
    FadePixels();
    BlurHorizontally();
    BlurVertically();
    AddFeedback(ComputeFeedbackShift(a, b));
}
