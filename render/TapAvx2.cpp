// The taps of eight projected points at a time on AVX2: load each tap's
// eight pixels, blend them byte by byte, and store them back in an order
// that gives the words of blending point by point, tap by tap. Compiled for
// AVX2 alone; it includes nothing with inline functions of its own.
#include <immintrin.h>

#include "ProjectionKernels.h"
#include "TapPatterns.h"

namespace {

// Per point, the targets as the bytes of a word: blue, green, red and, in
// the intensity byte, the shade. All are at most 255.
__m256i PrepareTargets(__m256i shade, __m256i red, __m256i green)
{
    const __m256i r = _mm256_srli_epi32(_mm256_mullo_epi32(shade, red), 8);
    const __m256i g = _mm256_srli_epi32(_mm256_mullo_epi32(shade, green), 8);
    const __m256i b = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_slli_epi32(shade, 1), r), g), 1);
    return _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                           _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(shade, 24)));
}

// One tap on eight pixels, byte by byte, with every target at most 255.
// A colour byte rises by ceil((target - old) / 32) when below its target;
// the intensity rises by ceil((shade - I) / 4), or falls by 1 when it lies
// 4 to 7 above the shade, and 8 or more above refuses the whole tap. Each
// ceiling is a chain of rounding-up averages with zero, so no byte overflows.
__m256i BlendWords(__m256i old, __m256i targets)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i intensity = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i rise = _mm256_subs_epu8(targets, old);
    const __m256i quarter = _mm256_avg_epu8(_mm256_avg_epu8(rise, zero), zero);
    // ceil(q / 8) as (q + 7) >> 3, q at most 64; the mask drops the bits the
    // 16-bit shift brings down from the next byte, and the intensity byte.
    const __m256i colourRise =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_add_epi8(quarter, _mm256_set1_epi8(7)), 3), _mm256_set1_epi32(0x001F1F1F));
    const __m256i increase = _mm256_or_si256(colourRise, _mm256_and_si256(quarter, intensity));
    const __m256i fall = _mm256_and_si256(_mm256_subs_epu8(old, targets), intensity);
    const __m256i decrease = _mm256_min_epu8(_mm256_subs_epu8(fall, _mm256_set1_epi8(3)), _mm256_set1_epi8(1));
    const __m256i kept = _mm256_cmpeq_epi32(_mm256_subs_epu8(fall, _mm256_set1_epi8(7)), zero);
    const __m256i blended = _mm256_sub_epi8(_mm256_add_epi8(old, increase), decrease);
    return _mm256_blendv_epi8(old, blended, kept);
}

__m256i LoadInts(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Lanes whose unsigned value exceeds the limit.
__m256i Above(__m256i v, int bound)
{
    const __m256i limit = _mm256_set1_epi32(bound);
    return _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(v, limit), limit), _mm256_set1_epi32(-1));
}

// Whether two of the points' 2 x 2 blocks may share a pixel: bases that
// differ by 0, 1, 319, 320 or 321. Points outside the picture stand in with
// bases far from every pixel and from each other.
bool BlocksMayOverlap(__m256i base, __m256i inside)
{
    const __m256i apart = _mm256_setr_epi32(1 << 24, 2 << 24, 3 << 24, 4 << 24, 5 << 24, 6 << 24, 7 << 24, 8 << 24);
    const __m256i b = _mm256_blendv_epi8(apart, base, inside);
    const __m256i row = _mm256_set1_epi32(FrameWidth);
    __m256i nearest = _mm256_set1_epi32(0x7FFFFFFF);
    // Rotations by 1 to 4 lanes pair every lane with every other.
    for (int by = 1; by <= 4; ++by) {
        const __m256i rotation = _mm256_setr_epi32(by & 7, (1 + by) & 7, (2 + by) & 7, (3 + by) & 7, (4 + by) & 7,
                                                   (5 + by) & 7, (6 + by) & 7, (7 + by) & 7);
        const __m256i distance = _mm256_abs_epi32(_mm256_sub_epi32(b, _mm256_permutevar8x32_epi32(b, rotation)));
        nearest = _mm256_min_epu32(nearest, _mm256_min_epu32(distance, _mm256_abs_epi32(_mm256_sub_epi32(distance, row))));
    }
    return !_mm256_testz_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(2), nearest), _mm256_set1_epi32(-1));
}

// The eight pixels at the indices, lanes outside the mask read from pixel 0.
// Scalar loads: the gather instruction is microcoded far slower on many
// processors since the mitigations of its data-sampling flaw.
__m256i LoadPixels(const std::uint32_t* pixels, __m256i index, __m256i mask)
{
    alignas(32) std::int32_t at[TapGroup];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(index, mask));
    return _mm256_setr_epi32(static_cast<int>(pixels[at[0]]), static_cast<int>(pixels[at[1]]),
                             static_cast<int>(pixels[at[2]]), static_cast<int>(pixels[at[3]]),
                             static_cast<int>(pixels[at[4]]), static_cast<int>(pixels[at[5]]),
                             static_cast<int>(pixels[at[6]]), static_cast<int>(pixels[at[7]]));
}

}  // namespace

int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    for (; k + TapGroup <= count; k += TapGroup) {
        const int i = first + k;
        const __m256i base = LoadInts(batch.base + k);
        const __m256i shade = LoadInts(batch.shade + k);
        const __m256i red = LoadInts(colour + i - 3);
        const __m256i green = LoadInts(colour + i - 4);
        const __m256i inside = _mm256_cmpgt_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(batch.inside + k))),
            _mm256_setzero_si256());
        const __m256i outOfRange = _mm256_and_si256(_mm256_or_si256(Above(shade, 255), _mm256_or_si256(Above(red, 256), Above(green, 256))), inside);
        if (!_mm256_testz_si256(outOfRange, outOfRange) || BlocksMayOverlap(base, inside))
            return k;

        const __m256i blend = PrepareTargets(shade, red, green);
        const int pattern = i & (TapPatterns - 1);
        const __m256i at1 = _mm256_add_epi32(base, LoadInts(tapPatterns.offset[0] + pattern));
        const __m256i at2 = _mm256_add_epi32(base, LoadInts(tapPatterns.offset[1] + pattern));
        const __m256i at3 = _mm256_add_epi32(base, LoadInts(tapPatterns.offset[2] + pattern));
        const __m256i secondOnFirst = LoadInts(tapPatterns.secondOnFirst + pattern);
        const __m256i thirdOnSecond = LoadInts(tapPatterns.thirdOnSecond + pattern);
        const __m256i thirdOnFirst = LoadInts(tapPatterns.thirdOnFirstOnly + pattern);
        // A tap on a pixel an earlier tap of its point blended takes that
        // result instead of memory; no other point of the group touches its
        // pixels, so every other tap reads the words from before the group.
        const __m256i word1 = BlendWords(LoadPixels(pixels, at1, inside), blend);
        const __m256i read2 = LoadPixels(pixels, at2, _mm256_andnot_si256(secondOnFirst, inside));
        const __m256i word2 = BlendWords(_mm256_blendv_epi8(read2, word1, secondOnFirst), blend);
        const __m256i read3 = LoadPixels(pixels, at3, _mm256_andnot_si256(_mm256_or_si256(thirdOnSecond, thirdOnFirst), inside));
        const __m256i word3 = BlendWords(
            _mm256_blendv_epi8(_mm256_blendv_epi8(read3, word1, thirdOnFirst), word2, thirdOnSecond), blend);

        // Tap by tap, so that a pixel two taps of a point share ends with the later result.
        alignas(32) std::int32_t at[3][TapGroup];
        alignas(32) std::uint32_t word[3][TapGroup];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[0]), at1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[1]), at2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[2]), at3);
        _mm256_store_si256(reinterpret_cast<__m256i*>(word[0]), word1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(word[1]), word2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(word[2]), word3);
        const int visible = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        if (visible == (1 << TapGroup) - 1) {
            for (int tap = 0; tap < 3; ++tap)
                for (int lane = 0; lane < TapGroup; ++lane)
                    pixels[at[tap][lane]] = word[tap][lane];
        } else {
            for (int tap = 0; tap < 3; ++tap)
                for (int lane = 0; lane < TapGroup; ++lane)
                    if (visible >> lane & 1)
                        pixels[at[tap][lane]] = word[tap][lane];
        }
    }
    return k;
}
