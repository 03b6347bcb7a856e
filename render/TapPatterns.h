// The taps' pixel offsets from a point's base pixel, which depend only on
// the low six bits of the point's index, and which taps of a point fall on
// the same pixel. Rows run past 64 entries so that eight consecutive points
// read one stretch of a row without wrapping.
#pragma once

#include <cstdint>

#include "FrameBuffer.h"

constexpr int TapPatterns = 64;
constexpr int TapGroup = 8;
constexpr int TapPatternSpan = TapPatterns + TapGroup - 1;

// Masks are all ones where true, so that vector code can use them as they are.
struct TapPatternTable {
    std::int32_t offset[3][TapPatternSpan];
    std::int32_t secondOnFirst[TapPatternSpan];  // tap 2 on tap 1's pixel
    std::int32_t thirdOnSecond[TapPatternSpan];  // tap 3 on tap 2's pixel
    std::int32_t thirdOnFirstOnly[TapPatternSpan];  // tap 3 on tap 1's pixel, not on tap 2's
};

constexpr TapPatternTable MakeTapPatternTable()
{
    TapPatternTable table{};
    for (int entry = 0; entry < TapPatternSpan; ++entry) {
        const int pattern = entry % TapPatterns;
        std::int32_t offset[3]{};
        for (int tap = 0; tap < 3; ++tap) {
            const int dx = (pattern >> (2 * tap)) & 1;
            const int dy = (pattern >> (2 * tap + 1)) & 1;
            offset[tap] = dx + FrameWidth * dy;
            table.offset[tap][entry] = offset[tap];
        }
        table.secondOnFirst[entry] = offset[1] == offset[0] ? -1 : 0;
        table.thirdOnSecond[entry] = offset[2] == offset[1] ? -1 : 0;
        table.thirdOnFirstOnly[entry] = offset[2] == offset[0] && offset[2] != offset[1] ? -1 : 0;
    }
    return table;
}

inline constexpr TapPatternTable tapPatterns = MakeTapPatternTable();

// Whether the 2 x 2 blocks at two base pixels may share a pixel: bases 0, 1
// or 319 to 321 apart (a block at a row's end and one at the next row's
// start count too, which costs nothing but a group cut short). The tap
// kernels test the same in vector form.
constexpr bool BlocksMayShare(std::int32_t base, std::int32_t other)
{
    const std::int32_t apart = base > other ? base - other : other - base;
    return apart <= 1 || (apart >= FrameWidth - 1 && apart <= FrameWidth + 1);
}
