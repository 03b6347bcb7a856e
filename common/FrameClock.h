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

// A fixed clock's run, for frames frames or (0) without end: the frame at
// which start plus step, summed in single precision, is no longer finite;
// 0 when it stays finite.
int ClockOverflowFrame(float start, float step, int frames);
