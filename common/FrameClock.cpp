// The replay of a saver's frames by the render tool's even clock.
#include "FrameClock.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

// The time of the last of frames frames, added up as the render tool does.
float LastTime(ReplayClock clock, int frames)
{
    float time = clock.start;
    for (int frame = 0; frame < frames; ++frame)
        time = time + clock.step;
    return time;
}

}  // namespace

ReplayClock ReplayClockFor(float first, float last, int frames)
{
    if (frames <= 1)
        return {last, 0.0f};
    const auto span = static_cast<Extended>(last) - first;
    const auto step = static_cast<float>(span / (frames - 1));
    ReplayClock clock{static_cast<float>(last - static_cast<Extended>(step) * frames), step};
    // The sum's roundings drift from the exact product: correct the start
    // by what the last frame misses, then try its neighbours.
    for (int round = 0; round < 4 && LastTime(clock, frames) != last; ++round)
        clock.start = static_cast<float>(clock.start + (static_cast<Extended>(last) - LastTime(clock, frames)));
    ReplayClock best = clock;
    float bestMiss = std::abs(LastTime(clock, frames) - last);
    for (const float towards : {INFINITY, -INFINITY}) {
        ReplayClock trial = clock;
        for (int ulp = 0; ulp < 64 && bestMiss != 0; ++ulp) {
            trial.start = std::nextafter(trial.start, towards);
            const float miss = std::abs(LastTime(trial, frames) - last);
            if (miss < bestMiss) {
                best = trial;
                bestMiss = miss;
            }
        }
    }
    return best;
}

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
