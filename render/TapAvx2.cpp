// The taps of eight projected points at a time on AVX2: gather each tap's
// eight pixels, blend them as 16-bit lanes, and store them back in an order
// that gives the words of blending point by point, tap by tap. Compiled for
// AVX2 alone; it includes nothing with inline functions of its own.
#include <immintrin.h>

#include "ProjectionKernels.h"
#include "TapPatterns.h"

namespace {

// Per point, in the 16-bit lanes of its pixel: blue, green and red take
// v = (31 old + target + 31) >> 5, intensity takes n = (3 I + shade + 3) >> 2,
// written as (24 I + 8 shade + 24) >> 5 so that one shift serves all four.
// Lanes hold at most 24 * 255 + 8 * 256 + 24 = 8192.
struct GroupBlend {
    __m256i addLow, addHigh;  // points 0, 1, 4, 5 and 2, 3, 6, 7, as the byte unpacking orders them
};

GroupBlend PrepareGroupBlend(__m256i shade, __m256i red, __m256i green)
{
    const __m256i r = _mm256_srli_epi32(_mm256_mullo_epi32(shade, red), 8);
    const __m256i g = _mm256_srli_epi32(_mm256_mullo_epi32(shade, green), 8);
    const __m256i b = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_slli_epi32(shade, 1), r), g), 1);
    const __m256i c31 = _mm256_set1_epi32(31);
    const __m256i blueGreen = _mm256_or_si256(_mm256_add_epi32(b, c31), _mm256_slli_epi32(_mm256_add_epi32(g, c31), 16));
    const __m256i n = _mm256_add_epi32(_mm256_slli_epi32(shade, 3), _mm256_set1_epi32(24));
    const __m256i redIntensity = _mm256_or_si256(_mm256_add_epi32(r, c31), _mm256_slli_epi32(n, 16));
    return {_mm256_unpacklo_epi32(blueGreen, redIntensity), _mm256_unpackhi_epi32(blueGreen, redIntensity)};
}

// One tap on four pixels in 16-bit lanes. A colour byte becomes max(old, v)
// (v is above it exactly when the target is), the intensity n, unless
// I >= n + 2 refuses the whole tap; every lane keeps its low 8 bits.
__m256i BlendLanes(__m256i old, __m256i add)
{
    const __m256i weights = _mm256_set1_epi64x(0x0018001F001F001FLL);
    const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(old, weights), add), 5);
    const __m256i blended = _mm256_blend_epi16(_mm256_max_epi16(old, v), v, 0x88);
    const __m256i refusedLane = _mm256_cmpgt_epi16(old, _mm256_add_epi16(v, _mm256_set1_epi16(1)));
    // Each pixel's intensity-lane comparison spread over its four lanes.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                            6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i refused = _mm256_shuffle_epi8(refusedLane, spread);
    return _mm256_and_si256(_mm256_blendv_epi8(blended, old, refused), _mm256_set1_epi16(0xFF));
}

__m256i BlendWords(__m256i words, const GroupBlend& blend)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = BlendLanes(_mm256_unpacklo_epi8(words, zero), blend.addLow);
    const __m256i high = BlendLanes(_mm256_unpackhi_epi8(words, zero), blend.addHigh);
    return _mm256_packus_epi16(low, high);
}

__m256i LoadInts(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Lanes whose unsigned value exceeds 256.
__m256i Above256(__m256i v)
{
    const __m256i limit = _mm256_set1_epi32(256);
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

__m256i Gather(const std::uint32_t* pixels, __m256i index, __m256i mask)
{
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(pixels), index, mask, 4);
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
        const __m256i outOfRange = _mm256_and_si256(_mm256_or_si256(Above256(shade), _mm256_or_si256(Above256(red), Above256(green))), inside);
        if (!_mm256_testz_si256(outOfRange, outOfRange) || BlocksMayOverlap(base, inside))
            return k;

        const GroupBlend blend = PrepareGroupBlend(shade, red, green);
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
        const __m256i word1 = BlendWords(Gather(pixels, at1, inside), blend);
        const __m256i read2 = Gather(pixels, at2, _mm256_andnot_si256(secondOnFirst, inside));
        const __m256i word2 = BlendWords(_mm256_blendv_epi8(read2, word1, secondOnFirst), blend);
        const __m256i read3 = Gather(pixels, at3, _mm256_andnot_si256(_mm256_or_si256(thirdOnSecond, thirdOnFirst), inside));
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
