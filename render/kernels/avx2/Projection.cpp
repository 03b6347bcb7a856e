// The certified projection on AVX2 and FMA, four points per step, for
// processors that have them. Compiled for those alone; it includes nothing
// with inline functions of its own, so no AVX2 code can leak into shared
// functions.
#include <immintrin.h>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"
#include "Kernels.h"

namespace {

struct Avx2Doubles {
    using Type = __m256d;
    static constexpr int Lanes = 4;
    static Type Splat(double x) { return _mm256_set1_pd(x); }
    static Type LoadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static Type Load(const double* p) { return _mm256_load_pd(p); }
    static void Store(double* p, Type v) { _mm256_store_pd(p, v); }
    static Type Add(Type a, Type b) { return _mm256_add_pd(a, b); }
    static Type Sub(Type a, Type b) { return _mm256_sub_pd(a, b); }
    static Type Mul(Type a, Type b) { return _mm256_mul_pd(a, b); }
    // a * b + c and c - a * b, each rounded once.
    static Type MulAdd(Type a, Type b, Type c) { return _mm256_fmadd_pd(a, b, c); }
    static Type NegMulAdd(Type a, Type b, Type c) { return _mm256_fnmadd_pd(a, b, c); }
    static Type Div(Type a, Type b) { return _mm256_div_pd(a, b); }
    static Type And(Type a, Type b) { return _mm256_and_pd(a, b); }
    static Type Abs(Type a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static Type AtMostOne(Type a) { return _mm256_cmp_pd(Abs(a), _mm256_set1_pd(1.0), _CMP_LE_OQ); }
    static Type GreaterEqual(Type a, Type b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static int Mask(Type a) { return _mm256_movemask_pd(a); }
    // Not within the margin of an integer: the nearest integer is far.
    static Type FarFromInteger(Type v)
    {
        const Type distance = Abs(_mm256_sub_pd(v, _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
        return _mm256_cmp_pd(distance, _mm256_set1_pd(CertifyMargin), _CMP_GT_OQ);
    }
    static Type RoundToFloat(Type q) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static Type FarFromFloatMidpoint(Type q)
    {
        const __m256i moved = _mm256_and_si256(_mm256_add_epi64(_mm256_castpd_si256(q), _mm256_set1_epi64x(MidpointMargin - (1 << 28))),
                                               _mm256_set1_epi64x((1 << 29) - 1));
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(moved, _mm256_set1_epi64x(2 * MidpointMargin)));
    }
    // Truncated to 32-bit integers, one per lane in the low lanes.
    static __m128i ToInts(Type v) { return _mm256_cvttpd_epi32(v); }
    // The lanes whose row and column both lie inside the picture: as
    // unsigned values, negative ones lie above every bound.
    static __m128i InsideLanes(__m128i r, __m128i c)
    {
        const __m128i rowInside = _mm_cmpeq_epi32(_mm_min_epu32(r, _mm_set1_epi32(FrameHeight - 2)), r);
        const __m128i colInside = _mm_cmpeq_epi32(_mm_min_epu32(c, _mm_set1_epi32(FrameWidth - 2)), c);
        return _mm_and_si128(rowInside, colInside);
    }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        _mm_storeu_si32(out, _mm_cvtsi32_si128(static_cast<int>(bytes)));
    }
    static void StoreInts(std::int32_t* out, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
};

#include "ProjectionKernel.inc"

}  // namespace

void ProjectBatchAvx2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out)
{
    ProjectBatch<Avx2Doubles>(samples, first, count, angles, out);
}
