// The projection of one ring point, shared by the straightforward and the
// fast plotter so that both do the same extended arithmetic; they differ
// only in how the results are truncated and how the taps are blended.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "RenderFrame.h"

struct ProjectedPoint {
    std::int32_t row, col;
    std::uint32_t shade;
};

constexpr long double DepthToShade = 0.57735027;
constexpr float ShadeScale = 192;
constexpr float ShadeAtCentre = 160;
constexpr float FocalFactor = 160;
constexpr float CentreColumn = 160;
constexpr float CentreRow = 120;
constexpr int LastBaseRow = FrameHeight - 2;
constexpr int LastBaseColumn = FrameWidth - 2;
constexpr int FirstPoint = 4;

// The rotated point in extended precision and its perspective factor.
struct RotatedPoint {
    long double x, y, u;
    float scale;
};

inline RotatedPoint RotatePoint(int i, const FrameAngles& f)
{
    const float* z = sampleRing.samples;
    const float q1 = z[i - 1];
    const float q2 = z[i];
    const float q3 = z[i - 2];
    // Products of two floats are exact in extended; each sum rounds once.
    const long double t = static_cast<long double>(f.s1) * q1 + static_cast<long double>(f.c1) * q2;
    const long double y = static_cast<long double>(f.c1) * q1 - static_cast<long double>(f.s1) * q2;
    const long double x = f.c2 * t + f.s2 * static_cast<long double>(q3);
    const long double u = f.c2 * static_cast<long double>(q3) - f.s2 * t;
    return {x, y, u, static_cast<float>(FocalFactor / (u + 1))};
}

template <std::int32_t (*Truncate)(long double)>
std::int32_t RowOf(const RotatedPoint& p) { return Truncate(p.y * p.scale + CentreRow); }

template <std::int32_t (*Truncate)(long double)>
std::int32_t ColumnOf(const RotatedPoint& p) { return Truncate(p.x * p.scale + CentreColumn); }

template <std::int32_t (*Truncate)(long double)>
std::uint32_t ShadeOf(const RotatedPoint& p)
{
    return static_cast<std::uint32_t>(Truncate(ShadeAtCentre - (p.u * DepthToShade) * ShadeScale));
}

inline bool RowInside(std::int32_t row) { return row >= 0 && row <= LastBaseRow; }
inline bool ColumnInside(std::int32_t col) { return col >= 0 && col <= LastBaseColumn; }

// The tap's pixel for tap 0, 1, 2: column and row offsets are bits of i.
inline std::uint32_t TapPixel(const ProjectedPoint& point, int i, int tap)
{
    const auto bits = static_cast<std::uint32_t>(i);
    const std::uint32_t dx = (bits >> (2 * tap)) & 1u;
    const std::uint32_t dy = (bits >> (2 * tap + 1)) & 1u;
    return static_cast<std::uint32_t>(point.row * FrameWidth + point.col) + dx + FrameWidth * dy;
}

// The projection in double precision, certified against the extended one.
//
// With every |q| <= 1 (sines and cosines are at most 1 anyway), each value
// before the division is at most 4 in magnitude. A double operation then
// adds at most 4 * 2^-53 of absolute error, an extended one 4 * 2^-64, and
// multiplying by a sine or cosine does not enlarge an error. Following the
// extended formula step by step, T and Y differ from the exact values by at
// most 2 ulp-units, X and U by 7, and U + 1 by 11 (units of 2^-53). With
// U + 1 >= 1/8 the quotient 160 / (U + 1) (at most 1280) is then within a
// relative 100 * 2^-53 (about 1.1e-14) of the extended quotient. If the
// double quotient lies farther than 1e-12 of itself from the midpoints to
// its float neighbours, both round to the same float S. From there the row
// and column sums (at most 2 * 1280 + 160) and the shade (at most 600) are
// within 1e-11 of the extended ones, so if a double sum is farther than 1e-9
// from every integer, both truncate alike. Whatever is not certified so
// (non-finite or large samples, U + 1 < 1/8, a value near a boundary, an
// exact integer such as the all-zero ring gives) takes the extended path.
struct CertifiedPair {
    int certified;  // bit 0: the first point, bit 1: the second
    std::int32_t row[2], col[2];
    std::uint32_t shade[2];
};

constexpr double CertifyMargin = 1e-9;
constexpr double QuotientMargin = 1e-12;

// Points i and i + 1, two doubles per register. Packed conversions write
// whole registers, so no iteration waits on another's partial register.
inline CertifiedPair ProjectPairInDouble(int i, const FrameAngles& f)
{
    const __m128 window = _mm_loadu_ps(sampleRing.samples + i - 2);  // z[i-2 .. i+1]
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), window);
    // NaN fails the comparison as well.
    const int small = _mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(1.0f)));
    const __m128d q3 = _mm_cvtps_pd(window);
    const __m128d q1 = _mm_cvtps_pd(_mm_shuffle_ps(window, window, _MM_SHUFFLE(3, 3, 2, 1)));
    const __m128d q2 = _mm_cvtps_pd(_mm_movehl_ps(window, window));
    const __m128d s1 = _mm_set1_pd(f.s1), c1 = _mm_set1_pd(f.c1), s2 = _mm_set1_pd(f.s2), c2 = _mm_set1_pd(f.c2);

    const __m128d t = _mm_add_pd(_mm_mul_pd(s1, q1), _mm_mul_pd(c1, q2));
    const __m128d y = _mm_sub_pd(_mm_mul_pd(c1, q1), _mm_mul_pd(s1, q2));
    const __m128d x = _mm_add_pd(_mm_mul_pd(c2, t), _mm_mul_pd(s2, q3));
    const __m128d u = _mm_sub_pd(_mm_mul_pd(c2, q3), _mm_mul_pd(s2, t));
    const __m128d depth = _mm_add_pd(u, _mm_set1_pd(1.0));
    __m128d ok = _mm_cmpge_pd(depth, _mm_set1_pd(0.125));
    const __m128d quotient = _mm_div_pd(_mm_set1_pd(FocalFactor), depth);

    // The float nearest the quotient, and the midpoints to its neighbours.
    const __m128 scaleFloat = _mm_cvtpd_ps(quotient);
    const __m128i scaleBits = _mm_castps_si128(scaleFloat);
    const __m128i one = _mm_set1_epi32(1);
    const __m128d scale = _mm_cvtps_pd(scaleFloat);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d below =
        _mm_mul_pd(_mm_add_pd(scale, _mm_cvtps_pd(_mm_castsi128_ps(_mm_sub_epi32(scaleBits, one)))), half);
    const __m128d above =
        _mm_mul_pd(_mm_add_pd(scale, _mm_cvtps_pd(_mm_castsi128_ps(_mm_add_epi32(scaleBits, one)))), half);
    const __m128d margin = _mm_mul_pd(quotient, _mm_set1_pd(QuotientMargin));
    ok = _mm_and_pd(ok, _mm_cmpgt_pd(_mm_sub_pd(quotient, below), margin));
    ok = _mm_and_pd(ok, _mm_cmpgt_pd(_mm_sub_pd(above, quotient), margin));

    const __m128d rowSum = _mm_add_pd(_mm_mul_pd(y, scale), _mm_set1_pd(CentreRow));
    const __m128d colSum = _mm_add_pd(_mm_mul_pd(x, scale), _mm_set1_pd(CentreColumn));
    const __m128d shadeSum = _mm_sub_pd(
        _mm_set1_pd(ShadeAtCentre),
        _mm_mul_pd(_mm_mul_pd(u, _mm_set1_pd(static_cast<double>(DepthToShade))), _mm_set1_pd(ShadeScale)));

    CertifiedPair pair;
    const __m128d low = _mm_set1_pd(CertifyMargin);
    const __m128d high = _mm_set1_pd(1 - CertifyMargin);
    const __m128d sign = _mm_set1_pd(-0.0);
    // trunc(v), certain when v is not within the margin of an integer.
    const auto truncate = [&](__m128d v, std::int32_t* whole) {
        const __m128i truncated = _mm_cvttpd_epi32(v);
        const __m128d distance = _mm_andnot_pd(sign, _mm_sub_pd(v, _mm_cvtepi32_pd(truncated)));
        ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpgt_pd(distance, low), _mm_cmplt_pd(distance, high)));
        whole[0] = _mm_cvtsi128_si32(truncated);
        whole[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(truncated, _MM_SHUFFLE(1, 1, 1, 1)));
    };
    truncate(rowSum, pair.row);
    truncate(colSum, pair.col);
    std::int32_t shade[2];
    truncate(shadeSum, shade);
    pair.shade[0] = static_cast<std::uint32_t>(shade[0]);
    pair.shade[1] = static_cast<std::uint32_t>(shade[1]);
    // Point i uses z[i-2 .. i], point i + 1 uses z[i-1 .. i+1].
    const int inputsSmall = ((small & 7) == 7 ? 1 : 0) | ((small & 14) == 14 ? 2 : 0);
    pair.certified = _mm_movemask_pd(ok) & inputsSmall;
    return pair;
}
