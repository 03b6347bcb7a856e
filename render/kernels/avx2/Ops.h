// The operations the kernels are written against, on AVX2 and FMA: eight
// 32-bit lanes and four doubles, whose truncations fill an SSE register.
// Included only by avx2/Set.cpp, which is compiled for AVX2; everything
// here has internal linkage, so that no AVX2 code can stand in for shared
// code (a test checks the objects).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"

namespace sinecloud::avx2 {
namespace {

// The byte shuffles of Ops::MayBeNear: the low 16 bits of each 32-bit lane
// to the low eight bytes of its half, and the 16-bit lanes of each half
// rotated, the low half by one or three, the high half by two or four.
struct NearShuffles {
    alignas(32) char lowHalves[32];
    alignas(32) char byOneAndTwo[32];
    alignas(32) char byThreeAndFour[32];
};

constexpr NearShuffles MakeNearShuffles()
{
    NearShuffles shuffles{};
    for (int half = 0; half < 2; ++half)
        for (int byte = 0; byte < 16; ++byte) {
            const int at = 16 * half + byte;
            shuffles.lowHalves[at] = static_cast<char>(byte < 8 ? 4 * (byte / 2) + byte % 2 : -1);
            const auto rotated = [&](int r) { return static_cast<char>(2 * ((byte / 2 + r) % 8) + byte % 2); };
            shuffles.byOneAndTwo[at] = rotated(1 + half);
            shuffles.byThreeAndFour[at] = rotated(3 + half);
        }
    return shuffles;
}

constexpr NearShuffles nearShuffles = MakeNearShuffles();

struct Ops {
    using Words = __m256i;
    static constexpr int Lanes = 8;

    static Words Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static Words Load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint32_t* p, Words v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Lane l from p[at[l]] (the tap kernel here reads whole blocks instead).
    static Words LoadIndexed(const std::uint32_t* p, const std::uint32_t* at)
    {
        return _mm256_setr_epi32(static_cast<int>(p[at[0]]), static_cast<int>(p[at[1]]), static_cast<int>(p[at[2]]),
                                 static_cast<int>(p[at[3]]), static_cast<int>(p[at[4]]), static_cast<int>(p[at[5]]),
                                 static_cast<int>(p[at[6]]), static_cast<int>(p[at[7]]));
    }
    // One byte per lane, 0 or 1, to a lane mask.
    static Words LoadFlags(const unsigned char* p)
    {
        return _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                  _mm256_setzero_si256());
    }
    static Words Splat32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Words Splat8(std::uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }

    static Words Add32(Words a, Words b) { return _mm256_add_epi32(a, b); }
    static Words Sub32(Words a, Words b) { return _mm256_sub_epi32(a, b); }
    // The low halves of the 16-bit lanes' products.
    static Words Mul(Words a, Words b) { return _mm256_mullo_epi16(a, b); }
    template <int N> static Words Shl32(Words a) { return _mm256_slli_epi32(a, N); }
    template <int N> static Words Shr32(Words a) { return _mm256_srli_epi32(a, N); }
    template <int N> static Words Shr16(Words a) { return _mm256_srli_epi16(a, N); }
    static Words And(Words a, Words b) { return _mm256_and_si256(a, b); }
    static Words Or(Words a, Words b) { return _mm256_or_si256(a, b); }
    static Words Xor(Words a, Words b) { return _mm256_xor_si256(a, b); }
    static Words Not(Words a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    static Words CmpEq32(Words a, Words b) { return _mm256_cmpeq_epi32(a, b); }
    static Words CmpGt32(Words a, Words b) { return _mm256_cmpgt_epi32(a, b); }
    static Words Abs32(Words a) { return _mm256_abs_epi32(a); }
    static Words MinU32(Words a, Words b) { return _mm256_min_epu32(a, b); }
    // Lanes of mask from a, the others from b.
    static Words Select(Words mask, Words a, Words b) { return _mm256_blendv_epi8(b, a, mask); }
    static Words SubsU8(Words a, Words b) { return _mm256_subs_epu8(a, b); }
    static Words AvgU8(Words a, Words b) { return _mm256_avg_epu8(a, b); }
    static Words MinU8(Words a, Words b) { return _mm256_min_epu8(a, b); }
    static Words Add8(Words a, Words b) { return _mm256_add_epi8(a, b); }
    static Words Sub8(Words a, Words b) { return _mm256_sub_epi8(a, b); }
    static bool Any(Words mask) { return !_mm256_testz_si256(mask, mask); }
    static int Mask(Words mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
    // Lanes moved down by R, cyclically.
    template <int R> static Words Rotate(Words a)
    {
        return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(R % 8, (R + 1) % 8, (R + 2) % 8, (R + 3) % 8,
                                                                (R + 4) % 8, (R + 5) % 8, (R + 6) % 8, (R + 7) % 8));
    }
    // alignr works within 128-bit lanes; the permute brings the lane below.
    static Words ShiftInLast(Words before, Words current)
    {
        const Words below = _mm256_permute2x128_si256(before, current, 0x21);
        return _mm256_alignr_epi8(current, below, 12);
    }
    // The last seven words of current, then the first of after.
    static Words ShiftInFirst(Words current, Words after)
    {
        const Words above = _mm256_permute2x128_si256(current, after, 0x21);
        return _mm256_alignr_epi8(above, current, 4);
    }
    // The shuffle picks within 128-bit lanes; the permute puts a's words first.
    static Words EvenWords(Words a, Words b)
    {
        const __m256 picked = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
        return _mm256_permute4x64_epi64(_mm256_castps_si256(picked), _MM_SHUFFLE(3, 1, 2, 0));
    }
    static Words OddWords(Words a, Words b)
    {
        const __m256 picked = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1));
        return _mm256_permute4x64_epi64(_mm256_castps_si256(picked), _MM_SHUFFLE(3, 1, 2, 0));
    }
    // Whether two lanes' blocks may share a pixel: Nearness on the low 16
    // bits of the bases, which keep every distance of blocks that may (at
    // most 321), so that it never says no wrongly; two rotations to a
    // vector of 16-bit lanes, the halves holding the same eight bases. A
    // rare yes for bases 2^16 apart only costs the exact test.
    static bool MayBeNear(Words b)
    {
        const Words halves = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, Shuffle(nearShuffles.lowHalves)), 0x88);
        const auto nearness = [&](const char* rotation) {
            const Words distance =
                _mm256_abs_epi16(_mm256_sub_epi16(halves, _mm256_shuffle_epi8(halves, Shuffle(rotation))));
            return _mm256_min_epu16(_mm256_add_epi16(distance, _mm256_set1_epi16(1)),
                                    _mm256_sub_epi16(distance, _mm256_set1_epi16(FrameWidth - 1)));
        };
        const Words nearest =
            _mm256_min_epu16(nearness(nearShuffles.byOneAndTwo), nearness(nearShuffles.byThreeAndFour));
        const Words near = _mm256_cmpeq_epi16(_mm256_subs_epu16(nearest, _mm256_set1_epi16(2)), _mm256_setzero_si256());
        return !_mm256_testz_si256(near, near);
    }
    static Words Shuffle(const char* control) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(control)); }

    using Doubles = __m256d;
    using DoubleMask = __m256d;
    using DoubleInts = __m128i;
    static constexpr int DoubleLanes = 4;

    static Doubles SplatF64(double x) { return _mm256_set1_pd(x); }
    static Doubles LoadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static Doubles LoadF64(const double* p) { return _mm256_load_pd(p); }
    static void StoreF64(double* p, Doubles v) { _mm256_store_pd(p, v); }
    static DoubleMask LoadMask(const double* p) { return _mm256_load_pd(p); }
    static void StoreMask(double* p, DoubleMask m) { _mm256_store_pd(p, m); }
    static Doubles AddF64(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
    static Doubles MulF64(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
    // a * b + c and c - a * b, each rounded once.
    static Doubles MulAddF64(Doubles a, Doubles b, Doubles c) { return _mm256_fmadd_pd(a, b, c); }
    static Doubles NegMulAddF64(Doubles a, Doubles b, Doubles c) { return _mm256_fnmadd_pd(a, b, c); }
    static Doubles DivF64(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
    static DoubleMask And(DoubleMask a, DoubleMask b) { return _mm256_and_pd(a, b); }
    static Doubles AbsF64(Doubles a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static DoubleMask AtMostOne(Doubles a) { return _mm256_cmp_pd(AbsF64(a), _mm256_set1_pd(1.0), _CMP_LE_OQ); }
    static DoubleMask GreaterEqualF64(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static int MaskF64(DoubleMask a) { return _mm256_movemask_pd(a); }
    // Not within the margin of an integer: the nearest integer is far.
    static DoubleMask FarFromInteger(Doubles v)
    {
        const Doubles distance =
            AbsF64(_mm256_sub_pd(v, _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
        return _mm256_cmp_pd(distance, _mm256_set1_pd(CertifyMargin), _CMP_GT_OQ);
    }
    static Doubles RoundToFloat(Doubles q) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static DoubleMask FarFromFloatMidpoint(Doubles q)
    {
        const __m256i moved =
            _mm256_and_si256(_mm256_add_epi64(_mm256_castpd_si256(q), _mm256_set1_epi64x(MidpointMargin - (1 << 28))),
                             _mm256_set1_epi64x((1 << 29) - 1));
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(moved, _mm256_set1_epi64x(2 * MidpointMargin)));
    }
    static DoubleInts Truncate(Doubles v) { return _mm256_cvttpd_epi32(v); }
    // The lanes whose row and column both lie inside the picture: as
    // unsigned values, negative ones lie above every bound.
    static DoubleInts InsideLanes(DoubleInts r, DoubleInts c)
    {
        const __m128i rowInside = _mm_cmpeq_epi32(_mm_min_epu32(r, _mm_set1_epi32(FrameHeight - 2)), r);
        const __m128i colInside = _mm_cmpeq_epi32(_mm_min_epu32(c, _mm_set1_epi32(FrameWidth - 2)), c);
        return _mm_and_si128(rowInside, colInside);
    }
    // The truncations' own lane operations.
    static DoubleInts Add32(DoubleInts a, DoubleInts b) { return _mm_add_epi32(a, b); }
    template <int N> static DoubleInts Shl32(DoubleInts a) { return _mm_slli_epi32(a, N); }
    static DoubleInts And(DoubleInts a, DoubleInts b) { return _mm_and_si128(a, b); }
    static int Mask(DoubleInts mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        _mm_storeu_si32(out, _mm_cvtsi32_si128(static_cast<int>(bytes)));
    }
    static void StoreInts(std::int32_t* out, DoubleInts v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
};

}  // namespace
}  // namespace sinecloud::avx2
