// One tap as one word on SSE2: the point-by-point blend that every kernel
// set falls back on for the groups its tap kernel declines.
#include <emmintrin.h>

#include "Kernels.h"
#include "PlotTap.h"

namespace {

// A point's blend constants in 16-bit lanes: blue, green and red take
// v = (31 old + target + 31) >> 5, intensity takes n = (3 I + shade + 3) >> 2.
// The right shifts are done as the high half of a product with 2^11 or 2^14,
// so that one instruction serves both.
struct TapBlend {
    __m128i add;
};

constexpr short ColourWeight = 31;
constexpr short IntensityWeight = 3;

TapBlend PrepareBlend(std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    const BlendTargets<WordLanes> t =
        ComputeBlendTargets<WordLanes>(shade, static_cast<std::uint32_t>(red), static_cast<std::uint32_t>(green));
    return {_mm_setr_epi16(static_cast<short>(t.blue + 31), static_cast<short>(t.green + 31),
                           static_cast<short>(t.red + 31), static_cast<short>(shade + 3), 0, 0, 0, 0)};
}

// PlotTap on a whole word, for shades up to 256 and colour indices 0 to 256.
// Lanes hold at most 31 * 255 + 256 + 31 < 2^13, so 16-bit lanes suffice. A
// colour byte becomes max(old, v) (v is above it exactly when the target
// is), its low 8 bits kept; the intensity becomes n unless I >= n + 2, when
// the whole tap is refused.
void BlendTap(std::uint32_t* pixel, const TapBlend& blend)
{
    const __m128i weights = _mm_setr_epi16(ColourWeight, ColourWeight, ColourWeight, IntensityWeight, 0, 0, 0, 0);
    const __m128i shifts = _mm_setr_epi16(1 << 11, 1 << 11, 1 << 11, 1 << 14, 0, 0, 0, 0);
    const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
    const __m128i word = _mm_cvtsi32_si128(static_cast<int>(*pixel));
    const __m128i old = _mm_unpacklo_epi8(word, _mm_setzero_si128());
    const __m128i blended = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(old, weights), blend.add), shifts);
    const __m128i result = _mm_or_si128(_mm_and_si128(_mm_max_epi16(old, blended), colourLanes),
                                        _mm_andnot_si128(colourLanes, blended));
    // Refused when I > n + 1: the intensity lane's comparison, spread to all.
    const __m128i refused = _mm_shufflelo_epi16(_mm_cmpgt_epi16(old, _mm_add_epi16(blended, _mm_set1_epi16(1))),
                                                _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i kept = _mm_and_si128(_mm_or_si128(_mm_and_si128(refused, old), _mm_andnot_si128(refused, result)),
                                       _mm_set1_epi16(0xFF));
    *pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(kept, kept)));
}

constexpr bool BlendsAsWords(std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    return shade <= 256 && red >= 0 && red <= 256 && green >= 0 && green <= 256;
}

}  // namespace

void PlotTapsAsWords(std::uint32_t* words, const std::uint32_t* pixel, int taps, std::uint32_t shade, std::int32_t red,
                     std::int32_t green)
{
    if (!BlendsAsWords(shade, red, green)) {
        for (int tap = 0; tap < taps; ++tap)
            PlotTap(words, pixel[tap], shade, red, green);
        return;
    }
    const TapBlend blend = PrepareBlend(shade, red, green);
    for (int tap = 0; tap < taps; ++tap)
        BlendTap(words + pixel[tap], blend);
}

void PlotTapAsWord(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green)
{
    PlotTapsAsWords(words, &pixel, 1, shade, red, green);
}
