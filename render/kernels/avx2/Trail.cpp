// The trail passes on AVX2, eight pixels per step, for processors that have
// it. Like everything in this folder it is compiled for AVX2; the objects
// must define no shared inline function, which a test checks.
#include <immintrin.h>

#include "FrameBuffer.h"
#include "Kernels.h"
#include "WordOps.h"

namespace {

struct Avx2 {
    using Type = __m256i;
    static constexpr int Words = 8;
    static Type Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint32_t* p, Type v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Type Splat(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static Type Add(Type a, Type b) { return _mm256_add_epi32(a, b); }
    static Type Sub(Type a, Type b) { return _mm256_sub_epi32(a, b); }
    static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
    static Type AverageUp(Type a, Type b) { return _mm256_avg_epu8(a, b); }
    static Type Not(Type a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    static Type ShiftRight4(Type a) { return _mm256_srli_epi32(a, 4); }
    // alignr works within 128-bit lanes; the permute brings the lane below.
    static Type ShiftInLast(Type before, Type current)
    {
        const Type below = _mm256_permute2x128_si256(before, current, 0x21);
        return _mm256_alignr_epi8(current, below, 12);
    }
    // The last seven words of current, then the first of after.
    static Type ShiftInFirst(Type current, Type after)
    {
        const Type above = _mm256_permute2x128_si256(current, after, 0x21);
        return _mm256_alignr_epi8(above, current, 4);
    }
};

#include "TrailKernel.inc"

}  // namespace

void TrailPassesAvx2(std::uint32_t* words, FeedbackShift shift)
{
    TrailPasses<Avx2>(words, shift);
}
