// The taps of one point without SSE2: each through the blending rule.
#include "Kernels.h"
#include "PlotTap.h"

void PlotTapsAsWords(std::uint32_t* words, const std::uint32_t* pixel, int taps, std::uint32_t shade, std::int32_t red,
                     std::int32_t green)
{
    for (int tap = 0; tap < taps; ++tap)
        PlotTap(words, pixel[tap], shade, red, green);
}

void PlotTapAsWord(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    PlotTap(words, pixel, shade, red, green);
}
