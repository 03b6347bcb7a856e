// PlotTap byte by byte, in the blend's straightforward form: the oracle of
// every faster blend, and the plotter's own for taps no faster form takes.
#include "PlotTap.h"

namespace {

std::uint32_t ByteOf(std::uint32_t word, int index) { return (word >> (8 * index)) & 255u; }

// A byte store keeps the low 8 bits of the value.
std::uint32_t WithByte(std::uint32_t word, int index, std::uint32_t value)
{
    const int shift = 8 * index;
    return (word & ~(255u << shift)) | ((value & 255u) << shift);
}

}  // namespace

void PlotTap(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    std::uint32_t word = words[pixel];
    const std::uint32_t intensity = ByteOf(word, 3);
    const std::uint32_t n = (shade + 3 * intensity + 3) >> 2;
    if (intensity >= n + 2)
        return;
    word = WithByte(word, 3, n);
    const BlendTargets<WordLanes> target =
        ComputeBlendTargets<WordLanes>(shade, static_cast<std::uint32_t>(red), static_cast<std::uint32_t>(green));
    const std::uint32_t targets[3] = {target.blue, target.green, target.red};
    for (int index = 0; index < 3; ++index) {
        const std::uint32_t old = ByteOf(word, index);
        const std::uint32_t v = (targets[index] + 31 * old + 31) >> 5;
        if (old < v)
            word = WithByte(word, index, v);
    }
    words[pixel] = word;
}
