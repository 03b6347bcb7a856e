// The savers' frame clock as plain functions, so that its arithmetic can be
// checked on any platform. The time is in 1/70 s: the counter's reading at
// the first frame, reduced to a small range so that a single-precision
// float still resolves a frame's step after weeks of uptime, plus the time
// that has passed since.
#pragma once

#include <cstdint>

#include "sinecloud/Extended.h"

constexpr float TimeScale = 70.0f;
constexpr float StepWithoutCounter = 3.0f;
// The first frame's reading is taken modulo this many units: its rotation
// still depends on the counter, and a float keeps steps of an eighth of a
// unit or finer for the first days after it.
constexpr std::int64_t ReducedRange = std::int64_t{1} << 20;

struct FrameClock {
    bool started = false;
    std::int64_t firstCount = 0;
    Extended firstTime = 0;  // the first reading, reduced
};

// The time of the frame whose counter reads count, in extended precision,
// rounded once to single. A machine without a counter (frequency 0) steps
// the previous value by 3.
constexpr float NextTimeValue(FrameClock& clock, std::int64_t count, std::int64_t frequency, float previous)
{
    if (frequency == 0)
        return previous + StepWithoutCounter;
    const auto units = [frequency](std::int64_t ticks) {
        return static_cast<Extended>(ticks) * TimeScale / static_cast<Extended>(frequency);
    };
    if (!clock.started) {
        const Extended reading = units(count);
        const auto whole = static_cast<std::int64_t>(reading);
        clock = {true, count, static_cast<Extended>(whole % ReducedRange) + (reading - whole)};
    }
    return static_cast<float>(clock.firstTime + units(count - clock.firstCount));
}

// The render tool's --time-start and --time-step that replay frames of a
// saver's clock: its clock starts at start and adds step, in single
// precision, before each of its frames.
struct ReplayClock {
    float start, step;
};

// A clock for frames frames whose first frame's time is as near first as
// the even steps allow and whose last frame's time is exactly last, where
// single precision can reach it.
ReplayClock ReplayClockFor(float first, float last, int frames);

// A fixed clock's run, for frames frames or (0) without end: the frame at
// which start plus step, summed in single precision, is no longer finite;
// 0 when it stays finite.
int ClockOverflowFrame(float start, float step, int frames);
