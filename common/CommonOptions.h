// Rows that several programs' option tables share, for settings whose
// fields have these names.
#pragma once

#include <cstdint>
#include <string_view>

#include "Numbers.h"
#include "OptionTable.h"

constexpr const char* CounterExpected = "START[:STEP], unsigned 64-bit decimal or 0x hex";
constexpr const char* DecimalExpected = "a finite decimal number";
// The most frames a run of the render tool, or of the page, draws.
constexpr int MostFrames = 100000000;
constexpr const char* FramesExpected = "a whole number from 1 to 100000000";

// counterGiven, counterStart, counterStep.
template <typename Settings>
constexpr Option<Settings> CounterOption(const char* help)
{
    return {"counter", "START[:STEP]", help, CounterExpected, [](Settings& s, std::string_view v) {
                s.counterGiven = true;
                return ParseCounterSequence(v, s.counterStart, s.counterStep);
            }};
}

// delayMicroseconds.
template <typename Settings>
constexpr Option<Settings> DelayOption(const char* help)
{
    return {"delay", "USECS", help, "a whole number of microseconds from 0 to 100000000",
            [](Settings& s, std::string_view v) { return ParseDelayMicroseconds(v, s.delayMicroseconds); }};
}

// frames.
template <typename Settings>
constexpr Option<Settings> FramesOption(const char* help)
{
    return {"frames", "N", help, FramesExpected, [](Settings& s, std::string_view v) {
                std::uint64_t n = 0;
                if (!ParseWholeNumber(v, 1, MostFrames, n))
                    return false;
                s.frames = static_cast<int>(n);
                return true;
            }};
}
