// The taps' pixel offsets from a point's base pixel, which depend only on
// the low six bits of the point's index, and which pixel of the point's
// 2 x 2 block each tap blends. Rows run past 64 entries so that a group of
// up to eight consecutive points reads one stretch of a row without wrapping.
#pragma once

#include <cstdint>

#include "FrameBuffer.h"

constexpr int TapPatterns = 64;
constexpr int TapGroup = 8;
constexpr int TapPatternSpan = TapPatterns + TapGroup - 1;
constexpr int BlockPixels = 4;  // pixel q of a block is column q & 1, row q >> 1

// Masks are all ones where true, so that vector code can use them as they are.
struct TapPatternTable {
    std::int32_t offset[3][TapPatternSpan];
    std::int32_t right[3][TapPatternSpan];  // the tap's column offset is 1
    std::int32_t lower[3][TapPatternSpan];  // the tap's row offset is 1
    std::int32_t hits[3][BlockPixels][TapPatternSpan];  // the tap blends block pixel q
};

constexpr TapPatternTable MakeTapPatternTable()
{
    TapPatternTable table{};
    for (int entry = 0; entry < TapPatternSpan; ++entry) {
        const int pattern = entry % TapPatterns;
        for (int tap = 0; tap < 3; ++tap) {
            const int dx = (pattern >> (2 * tap)) & 1;
            const int dy = (pattern >> (2 * tap + 1)) & 1;
            table.offset[tap][entry] = dx + FrameWidth * dy;
            table.right[tap][entry] = -dx;
            table.lower[tap][entry] = -dy;
            for (int q = 0; q < BlockPixels; ++q)
                table.hits[tap][q][entry] = q == dx + 2 * dy ? -1 : 0;
        }
    }
    return table;
}

inline constexpr TapPatternTable tapPatterns = MakeTapPatternTable();
