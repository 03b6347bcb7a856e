// Extended-precision helpers shared by the generator and the renderer: the
// 80-bit format check and the one guarded float-to-integer conversion.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format");

// Truncates toward zero; a value with no 32-bit integer result (NaN,
// infinity, out of range) gives 0 instead of the undefined behaviour of a
// plain cast. Both bounds are exact in extended, and NaN fails the test.
constexpr std::int32_t TruncateToInt32(long double value)
{
    if (!(value > -2147483649.0L && value < 2147483648.0L))
        return 0;
    return static_cast<std::int32_t>(value);
}
