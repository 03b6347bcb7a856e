// The tap kernel on AVX2, eight points per group. Like everything in this
// folder it is compiled for AVX2; the objects must define no shared inline
// function, which a test checks.
#include <immintrin.h>

#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"

namespace {

struct Avx2Lanes {
    using Type = __m256i;
    static constexpr int Lanes = 8;
    static Type Load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint32_t* p, Type v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static Type LoadWords(const std::uint32_t* pixels, const std::uint32_t* at)
    {
        return _mm256_setr_epi32(static_cast<int>(pixels[at[0]]), static_cast<int>(pixels[at[1]]),
                                 static_cast<int>(pixels[at[2]]), static_cast<int>(pixels[at[3]]),
                                 static_cast<int>(pixels[at[4]]), static_cast<int>(pixels[at[5]]),
                                 static_cast<int>(pixels[at[6]]), static_cast<int>(pixels[at[7]]));
    }
    // One byte per point, 0 or 1, to a lane mask.
    static Type LoadFlags(const unsigned char* p)
    {
        return _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                  _mm256_setzero_si256());
    }
    static Type Splat32(int v) { return _mm256_set1_epi32(v); }
    static Type Splat8(char v) { return _mm256_set1_epi8(v); }
    static Type Add32(Type a, Type b) { return _mm256_add_epi32(a, b); }
    static Type Sub32(Type a, Type b) { return _mm256_sub_epi32(a, b); }
    // The products of a shade and a colour index fit 16 bits here.
    static Type Mul(Type a, Type b) { return _mm256_mullo_epi16(a, b); }
    template <int N> static Type Shl32(Type a) { return _mm256_slli_epi32(a, N); }
    template <int N> static Type Shr32(Type a) { return _mm256_srli_epi32(a, N); }
    static Type Shr16By3(Type a) { return _mm256_srli_epi16(a, 3); }
    static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
    static Type Or(Type a, Type b) { return _mm256_or_si256(a, b); }
    static Type Xor(Type a, Type b) { return _mm256_xor_si256(a, b); }
    static Type CmpEq32(Type a, Type b) { return _mm256_cmpeq_epi32(a, b); }
    static Type CmpGt32(Type a, Type b) { return _mm256_cmpgt_epi32(a, b); }
    // Lanes of mask from a, the others from b.
    static Type Select(Type mask, Type a, Type b) { return _mm256_blendv_epi8(b, a, mask); }
    static Type SubsU8(Type a, Type b) { return _mm256_subs_epu8(a, b); }
    static Type AvgU8(Type a, Type b) { return _mm256_avg_epu8(a, b); }
    static Type MinU8(Type a, Type b) { return _mm256_min_epu8(a, b); }
    static Type Add8(Type a, Type b) { return _mm256_add_epi8(a, b); }
    static Type Sub8(Type a, Type b) { return _mm256_sub_epi8(a, b); }
    static bool Any(Type mask) { return !_mm256_testz_si256(mask, mask); }
    static int Mask(Type mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
    // Whether two of the points' 2 x 2 blocks may share a pixel: bases that
    // differ by 0, 1, 319, 320 or 321. Points outside the picture stand in
    // with bases far from every pixel and from each other. Rotations by 1 to
    // 4 lanes pair every lane with every other.
    static bool BlocksMayOverlap(Type base, Type inside)
    {
        const __m256i apart = _mm256_setr_epi32(1 << 24, 2 << 24, 3 << 24, 4 << 24, 5 << 24, 6 << 24, 7 << 24, 8 << 24);
        const __m256i b = _mm256_blendv_epi8(apart, base, inside);
        const __m256i row = _mm256_set1_epi32(FrameWidth);
        __m256i nearest = _mm256_set1_epi32(0x7FFFFFFF);
        const auto closer = [&](__m256i rotation) {
            const __m256i distance = _mm256_abs_epi32(_mm256_sub_epi32(b, _mm256_permutevar8x32_epi32(b, rotation)));
            nearest = _mm256_min_epu32(nearest, _mm256_min_epu32(distance, _mm256_abs_epi32(_mm256_sub_epi32(distance, row))));
        };
        closer(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0));
        closer(_mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1));
        closer(_mm256_setr_epi32(3, 4, 5, 6, 7, 0, 1, 2));
        closer(_mm256_setr_epi32(4, 5, 6, 7, 0, 1, 2, 3));
        return Any(_mm256_cmpgt_epi32(_mm256_set1_epi32(2), nearest));
    }
};

#include "TapKernel.inc"

}  // namespace

int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    return BlendTapGroups<Avx2Lanes>(batch, first, k, count, colour, pixels);
}
