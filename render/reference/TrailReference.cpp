// Trail effects in their straightforward form: every pass sweeps the whole
// picture in place, treating each pixel as one 32-bit word so that carries
// and borrows run from blue toward intensity. The kernels must give the same
// words, and the tests hold them to these.
#include "FrameBuffer.h"
#include "Reference.h"
#include "WordOps.h"

namespace {

// Forward then backward: each step reads only words this sweep has not yet
// rewritten, so no copy of the picture is needed.
void BlurAlong(std::uint32_t* w, int stride)
{
    const int last = FramePixels - stride;
    for (int i = 0; i < last; ++i)
        w[i] = AverageWords(w[i], w[i + stride]);
    for (int i = last - 1; i >= 0; --i)
        w[i + stride] = AverageWords(w[i], w[i + stride]);
}

}  // namespace

void FadePixels(std::uint32_t* w)
{
    for (int i = 0; i < FramePixels; ++i)
        w[i] = FadeAllBytes(w[i]);
    // The intensity byte fades a second time.
    for (int i = 0; i < FramePixels; ++i)
        w[i] = FadeIntensity(w[i]);
}

// The whole picture is one line: column 319 neighbours the next row's column 0.
void BlurHorizontally(std::uint32_t* words) { BlurAlong(words, 1); }

void BlurVertically(std::uint32_t* words) { BlurAlong(words, FrameWidth); }

// Sources are read from the picture as this pass leaves it, so a source that
// was already a destination is read with its addition.
void AddFeedback(std::uint32_t* w, FeedbackShift shift)
{
    int r = shift.row;
    for (int y = 0; y < FrameHeight; ++y) {
        int s = shift.column;
        for (int x = 0; x < FrameWidth; ++x) {
            const std::uint32_t source = w[r * FrameWidth + s];
            w[y * FrameWidth + x] += FeedbackAmount(source);
            s += 2;
            if (s >= FrameWidth)
                s -= FrameWidth;
        }
        r += 2;
        if (r > FrameHeight - 1)
            r -= FrameHeight;
    }
}
