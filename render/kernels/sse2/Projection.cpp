// The certified projection on SSE2, two points per step. Packed conversions
// write whole registers, so no step waits on another's partial register.
#include <emmintrin.h>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"
#include "Kernels.h"

namespace {

struct Sse2Doubles {
    using Type = __m128d;
    static constexpr int Lanes = 2;
    static Type Splat(double x) { return _mm_set1_pd(x); }
    static Type LoadFloats(const float* p)
    {
        // movq reads the two floats without any alignment requirement.
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static Type Load(const double* p) { return _mm_load_pd(p); }
    static void Store(double* p, Type v) { _mm_store_pd(p, v); }
    static Type Add(Type a, Type b) { return _mm_add_pd(a, b); }
    static Type Sub(Type a, Type b) { return _mm_sub_pd(a, b); }
    static Type Mul(Type a, Type b) { return _mm_mul_pd(a, b); }
    // a * b + c and c - a * b, in two steps: SSE2 has no fused form.
    static Type MulAdd(Type a, Type b, Type c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static Type NegMulAdd(Type a, Type b, Type c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    static Type Div(Type a, Type b) { return _mm_div_pd(a, b); }
    static Type And(Type a, Type b) { return _mm_and_pd(a, b); }
    static Type Abs(Type a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static Type AtMostOne(Type a) { return _mm_cmple_pd(Abs(a), _mm_set1_pd(1.0)); }
    static Type GreaterEqual(Type a, Type b) { return _mm_cmpge_pd(a, b); }
    static int Mask(Type a) { return _mm_movemask_pd(a); }
    // Not within the margin of an integer. The truncation is exact for the
    // certified range, where |v| < 2^31.
    static Type FarFromInteger(Type v)
    {
        const Type distance = Abs(_mm_sub_pd(v, _mm_cvtepi32_pd(_mm_cvttpd_epi32(v))));
        return _mm_and_pd(_mm_cmpgt_pd(distance, _mm_set1_pd(CertifyMargin)),
                          _mm_cmplt_pd(distance, _mm_set1_pd(1 - CertifyMargin)));
    }
    static Type RoundToFloat(Type q) { return _mm_cvtps_pd(_mm_cvtpd_ps(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static Type FarFromFloatMidpoint(Type q)
    {
        const __m128i low = _mm_shuffle_epi32(_mm_castpd_si128(q), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i moved =
            _mm_and_si128(_mm_add_epi32(low, _mm_set1_epi32(MidpointMargin - (1 << 28))), _mm_set1_epi32((1 << 29) - 1));
        const __m128i far = _mm_cmpgt_epi32(moved, _mm_set1_epi32(2 * MidpointMargin));
        return _mm_castsi128_pd(_mm_unpacklo_epi32(far, far));
    }
    // Truncated to 32-bit integers, one per lane in the low lanes.
    static __m128i ToInts(Type v) { return _mm_cvttpd_epi32(v); }
    // The lanes whose row and column both lie inside the picture.
    static __m128i InsideLanes(__m128i r, __m128i c)
    {
        const __m128i below = _mm_or_si128(_mm_cmplt_epi32(r, _mm_setzero_si128()), _mm_cmplt_epi32(c, _mm_setzero_si128()));
        const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(r, _mm_set1_epi32(FrameHeight - 2)),
                                            _mm_cmpgt_epi32(c, _mm_set1_epi32(FrameWidth - 2)));
        return _mm_andnot_si128(_mm_or_si128(below, beyond), _mm_set1_epi32(-1));
    }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        _mm_storeu_si16(out, _mm_cvtsi32_si128(static_cast<int>(bytes)));
    }
    static void StoreInts(std::int32_t* out, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v); }
};

#include "ProjectionKernel.inc"

}  // namespace

void ProjectBatchSse2(const float* samples, int first, int count, const FrameAngles& angles, CertifiedBatch& out)
{
    ProjectBatch<Sse2Doubles>(samples, first, count, angles, out);
}
