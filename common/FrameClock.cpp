// The check of a fixed clock's run, which the programs' options make.
#include "FrameClock.h"

#include <cfloat>
#include <cmath>

int ClockOverflowFrame(float start, float step, int frames)
{
    // Once the clock is 2^25 steps from zero, a step is less than half of
    // its unit in the last place and leaves it where it is: it never goes
    // further, however many frames come.
    const long double size = std::fabs(static_cast<long double>(step));
    long double reach = std::fabs(static_cast<long double>(start)) + (0x1p25L + 1) * size;
    if (frames > 0)
        reach = std::fmin(reach, std::fabs(static_cast<long double>(start)) + frames * size);
    if (reach < FLT_MAX / 2)
        return 0;
    // Each sum rounded to a float, as the run's clock is.
    volatile float clock = start;
    for (int frame = 1; frames == 0 || frame <= frames; ++frame) {
        const volatile float next = clock + step;
        if (!std::isfinite(next))
            return frame;
        if (next == clock)
            return 0;  // stuck for good
        clock = next;
    }
    return 0;
}
