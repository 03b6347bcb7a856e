// The fast generator with its four sines at once, for processors with AVX2
// and FMA: the sines inline in the loop, so that the extended values need
// not be stored and reloaded around four calls. Compiled for AVX2 and FMA
// alone, and chosen at run time (see FourSines.h).
#include <cmath>

#include "FourSines.h"
#include "GeneratorSteps.h"
#include "PlatformSine.h"
#include "avx2/Sines.h"

namespace {

struct AllFour {
    static void Sines(const double* in, double* out) { FourLibrarySines(in, out); }
};

}  // namespace

// CertifiedColourIndex four samples at a time, step for step (so each lane
// gives the scalar form's value and verdict), and that form for the lanes
// it leaves and the last few samples.
void FourColourIndices(const float* samples, std::int32_t* indices, int count)
{
    const auto splat = [](double x) { return _mm256_set1_pd(x); };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const V wide = _mm256_cvtps_pd(_mm_loadu_ps(samples + k));
        // Ordered comparisons: a lane that is not a number is not in range.
        const V inRange = _mm256_and_pd(_mm256_cmp_pd(wide, splat(-PolynomialRange), _CMP_GE_OQ),
                                        _mm256_cmp_pd(wide, splat(PolynomialRange), _CMP_LE_OQ));
        const V x = _mm256_mul_pd(wide, splat(PiDouble));
        const V x2 = _mm256_mul_pd(x, x);
        const V x4 = _mm256_mul_pd(x2, x2);
        const auto pair = [&](int k) {
            return _mm256_add_pd(splat(SineSeries[k]), _mm256_mul_pd(x2, splat(SineSeries[k + 1])));
        };
        const V tail = _mm256_add_pd(pair(4), _mm256_mul_pd(x4, splat(SineSeries[6])));
        const V middle = _mm256_add_pd(pair(2), _mm256_mul_pd(x4, tail));
        const V series = _mm256_mul_pd(x, _mm256_add_pd(pair(0), _mm256_mul_pd(x4, middle)));
        const V value = _mm256_add_pd(_mm256_mul_pd(splat(128), series), splat(128));
        const __m128i whole = _mm256_cvttpd_epi32(value);
        const V fraction = _mm256_sub_pd(value, _mm256_cvtepi32_pd(whole));
        const V apart = _mm256_and_pd(_mm256_cmp_pd(fraction, splat(CertainDistance), _CMP_GT_OQ),
                                      _mm256_cmp_pd(fraction, splat(1 - CertainDistance), _CMP_LT_OQ));
        const V certain = _mm256_and_pd(inRange, apart);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + k), whole);
        if (const int left = 15 & ~_mm256_movemask_pd(certain)) [[unlikely]] {
            for (int lane = 0; lane < 4; ++lane)
                if (left >> lane & 1)
                    indices[k + lane] = ColourIndexFromSine<PlatformSine>(samples[k + lane]);
        }
    }
    CertifiedColourIndices<PlatformSine>(samples + k, indices + k, count - k);
}

void AdvanceAttractorFourSines(int first)
{
    AdvanceAttractorWith<AllFour, RecordAfterIterations<FourColourIndices>>(first);
}

void FourSinesFma(const double* in, double* out) { FourLibrarySines(in, out); }
