// The trail passes on SSE2, four pixels per step: every x86-64 processor and
// every 32-bit Windows machine this runs on has it.
#include <emmintrin.h>

#include "FrameBuffer.h"
#include "Kernels.h"
#include "WordOps.h"

namespace {

struct Sse2 {
    using Type = __m128i;
    static constexpr int Words = 4;
    static Type Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint32_t* p, Type v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Type Splat(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static Type Add(Type a, Type b) { return _mm_add_epi32(a, b); }
    static Type Sub(Type a, Type b) { return _mm_sub_epi32(a, b); }
    static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
    static Type AverageUp(Type a, Type b) { return _mm_avg_epu8(a, b); }
    static Type Not(Type a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static Type ShiftRight4(Type a) { return _mm_srli_epi32(a, 4); }
    // The last word of before, then the first three of current.
    static Type ShiftInLast(Type before, Type current)
    {
        return _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(before, 12));
    }
    // The last three words of current, then the first of after.
    static Type ShiftInFirst(Type current, Type after)
    {
        return _mm_or_si128(_mm_srli_si128(current, 4), _mm_slli_si128(after, 12));
    }
};

#include "TrailKernel.inc"

}  // namespace

void TrailPassesSse2(std::uint32_t* words, FeedbackShift shift)
{
    TrailPasses<Sse2>(words, shift);
}
