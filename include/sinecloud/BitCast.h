// std::bit_cast for the code that must build everywhere: Emscripten 3.1.6's
// standard library lacks it, and its compiler's built-in is the same thing.
#pragma once

template <class To, class From>
constexpr To BitCast(const From& from)
{
    return __builtin_bit_cast(To, from);
}
