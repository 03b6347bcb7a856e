// The operations the kernels are written against, on SSE2: four 32-bit
// lanes (Words, also read as bytes and 16-bit lanes) and two doubles.
// Every set's Ops has the same names and meanings (portable/Ops.h says them
// plainly); the kernels' sources are the .inc files, included once per set.
// Internal linkage, as every set's, so that no copy compiled for one set's
// instructions stands in for another's.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"

namespace sinecloud::sse2 {
namespace {

struct Ops {
    using Words = __m128i;
    static constexpr int Lanes = 4;

    static Words Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Words Load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint32_t* p, Words v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Words LoadIndexed(const std::uint32_t* p, const std::uint32_t* at)
    {
        return _mm_setr_epi32(static_cast<int>(p[at[0]]), static_cast<int>(p[at[1]]), static_cast<int>(p[at[2]]),
                              static_cast<int>(p[at[3]]));
    }
    // One byte per lane, 0 or 1, to a lane mask.
    static Words LoadFlags(const unsigned char* p)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes =
            _mm_cvtsi32_si128(static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24));
        return _mm_cmpgt_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), zero);
    }
    static Words Splat32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Words Splat8(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }

    static Words Add32(Words a, Words b) { return _mm_add_epi32(a, b); }
    static Words Sub32(Words a, Words b) { return _mm_sub_epi32(a, b); }
    // The low halves of the 16-bit lanes' products.
    static Words Mul(Words a, Words b) { return _mm_mullo_epi16(a, b); }
    template <int N> static Words Shl32(Words a) { return _mm_slli_epi32(a, N); }
    template <int N> static Words Shr32(Words a) { return _mm_srli_epi32(a, N); }
    template <int N> static Words Shr16(Words a) { return _mm_srli_epi16(a, N); }
    static Words And(Words a, Words b) { return _mm_and_si128(a, b); }
    static Words Or(Words a, Words b) { return _mm_or_si128(a, b); }
    static Words Xor(Words a, Words b) { return _mm_xor_si128(a, b); }
    static Words Not(Words a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static Words CmpEq32(Words a, Words b) { return _mm_cmpeq_epi32(a, b); }
    static Words CmpGt32(Words a, Words b) { return _mm_cmpgt_epi32(a, b); }
    static Words Abs32(Words a)
    {
        const __m128i sign = _mm_srai_epi32(a, 31);
        return _mm_sub_epi32(_mm_xor_si128(a, sign), sign);
    }
    // SSE2 compares signed only: flipping the sign bits orders unsigned words.
    static Words MinU32(Words a, Words b)
    {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        return Select(_mm_cmpgt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip)), b, a);
    }
    // Lanes of mask from a, the others from b.
    static Words Select(Words mask, Words a, Words b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static Words SubsU8(Words a, Words b) { return _mm_subs_epu8(a, b); }
    // Bytewise averages rounded up.
    static Words AvgU8(Words a, Words b) { return _mm_avg_epu8(a, b); }
    static Words MinU8(Words a, Words b) { return _mm_min_epu8(a, b); }
    static Words Add8(Words a, Words b) { return _mm_add_epi8(a, b); }
    static Words Sub8(Words a, Words b) { return _mm_sub_epi8(a, b); }
    static bool Any(Words mask) { return _mm_movemask_epi8(mask) != 0; }
    // The lanes' top bits, lane 0 in bit 0.
    static int Mask(Words mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
    // Lanes moved down by R, cyclically.
    template <int R> static Words Rotate(Words a)
    {
        static_assert(R == 1 || R == 2, "four lanes pair up by rotations of one and two");
        if constexpr (R == 1)
            return _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 3, 2, 1));
        else
            return _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2));
    }
    // The last word of before, then the first three of current.
    static Words ShiftInLast(Words before, Words current)
    {
        return _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(before, 12));
    }
    // The last three words of current, then the first of after.
    static Words ShiftInFirst(Words current, Words after)
    {
        return _mm_or_si128(_mm_srli_si128(current, 4), _mm_slli_si128(after, 12));
    }
    // Words 0, 2, 4, 6 (or 1, 3, 5, 7) of a followed by b.
    static Words EvenWords(Words a, Words b)
    {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static Words OddWords(Words a, Words b)
    {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // Whether two lanes' blocks may share a pixel, tested more cheaply than
    // the tap kernel's own test: here there is no cheaper one.
    static bool MayBeNear(Words) { return true; }

    // Doubles, their comparisons' masks, and their truncations, one 32-bit
    // integer per lane in the low lanes of Words.
    using Doubles = __m128d;
    using DoubleMask = __m128d;
    using DoubleInts = __m128i;
    static constexpr int DoubleLanes = 2;

    static Doubles SplatF64(double x) { return _mm_set1_pd(x); }
    static Doubles LoadFloats(const float* p)
    {
        // movq reads the two floats without any alignment requirement.
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static Doubles LoadF64(const double* p) { return _mm_load_pd(p); }
    static void StoreF64(double* p, Doubles v) { _mm_store_pd(p, v); }
    static DoubleMask LoadMask(const double* p) { return _mm_load_pd(p); }
    static void StoreMask(double* p, DoubleMask m) { _mm_store_pd(p, m); }
    static Doubles AddF64(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
    static Doubles MulF64(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
    // a * b + c and c - a * b, in two steps: SSE2 has no fused form.
    static Doubles MulAddF64(Doubles a, Doubles b, Doubles c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static Doubles NegMulAddF64(Doubles a, Doubles b, Doubles c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    static Doubles DivF64(Doubles a, Doubles b) { return _mm_div_pd(a, b); }
    static DoubleMask And(DoubleMask a, DoubleMask b) { return _mm_and_pd(a, b); }
    static Doubles AbsF64(Doubles a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static DoubleMask AtMostOne(Doubles a) { return _mm_cmple_pd(AbsF64(a), _mm_set1_pd(1.0)); }
    static DoubleMask GreaterEqualF64(Doubles a, Doubles b) { return _mm_cmpge_pd(a, b); }
    static int MaskF64(DoubleMask a) { return _mm_movemask_pd(a); }
    // Not within the margin of an integer. The truncation is exact for the
    // certified range, where |v| < 2^31.
    static DoubleMask FarFromInteger(Doubles v)
    {
        const Doubles distance = AbsF64(_mm_sub_pd(v, _mm_cvtepi32_pd(_mm_cvttpd_epi32(v))));
        return _mm_and_pd(_mm_cmpgt_pd(distance, _mm_set1_pd(CertifyMargin)),
                          _mm_cmplt_pd(distance, _mm_set1_pd(1 - CertifyMargin)));
    }
    static Doubles RoundToFloat(Doubles q) { return _mm_cvtps_pd(_mm_cvtpd_ps(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static DoubleMask FarFromFloatMidpoint(Doubles q)
    {
        const __m128i low = _mm_shuffle_epi32(_mm_castpd_si128(q), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i moved = _mm_and_si128(_mm_add_epi32(low, _mm_set1_epi32(MidpointMargin - (1 << 28))),
                                            _mm_set1_epi32((1 << 29) - 1));
        const __m128i far = _mm_cmpgt_epi32(moved, _mm_set1_epi32(2 * MidpointMargin));
        return _mm_castsi128_pd(_mm_unpacklo_epi32(far, far));
    }
    // Truncated toward zero; the most negative integer where there is no result.
    static DoubleInts Truncate(Doubles v) { return _mm_cvttpd_epi32(v); }
    // The lanes whose row and column both lie inside the picture.
    static DoubleInts InsideLanes(DoubleInts r, DoubleInts c)
    {
        const __m128i below =
            _mm_or_si128(_mm_cmplt_epi32(r, _mm_setzero_si128()), _mm_cmplt_epi32(c, _mm_setzero_si128()));
        const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(r, _mm_set1_epi32(FrameHeight - 2)),
                                            _mm_cmpgt_epi32(c, _mm_set1_epi32(FrameWidth - 2)));
        return _mm_andnot_si128(_mm_or_si128(below, beyond), _mm_set1_epi32(-1));
    }
    // The low DoubleLanes bytes of bytes, and the DoubleLanes integers.
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        _mm_storeu_si16(out, _mm_cvtsi32_si128(static_cast<int>(bytes)));
    }
    static void StoreInts(std::int32_t* out, DoubleInts v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v); }
};

}  // namespace
}  // namespace sinecloud::sse2
