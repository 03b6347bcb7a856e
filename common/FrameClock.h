// The front ends' frame clock as a plain function, so that its arithmetic can
// be checked on any platform: a counter's absolute reading in 1/70 s.
#pragma once

#include <cstdint>

constexpr float TimeScale = 70.0f;
constexpr float StepWithoutCounter = 3.0f;

// count * 70 / frequency in extended precision, rounded once to single; a
// machine without a counter (frequency 0) steps the previous value by 3.
constexpr float NextTimeValue(std::int64_t count, std::int64_t frequency, float previous)
{
    if (frequency == 0)
        return previous + StepWithoutCounter;
    return static_cast<float>(static_cast<long double>(count) * TimeScale / static_cast<long double>(frequency));
}
