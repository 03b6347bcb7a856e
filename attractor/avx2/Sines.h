// This file transcribes the GNU C Library's double-precision sine,
// sysdeps/ieee754/dbl-64/s_sin.c, with its table, sincostab.c, and is
// under that library's licence, not the MIT licence of the rest of
// sinecloud:
//
//   IBM Accurate Mathematical Library
//   written by International Business Machines Corp.
//   Copyright (C) 2001-2022 Free Software Foundation, Inc.
//
//   This program is free software; you can redistribute it and/or modify
//   it under the terms of the GNU Lesser General Public License as
//   published by the Free Software Foundation; either version 2.1 of the
//   License, or (at your option) any later version.
//
//   This program is distributed in the hope that it will be useful,
//   but WITHOUT ANY WARRANTY; without even the implied warranty of
//   MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
//   GNU Lesser General Public License for more details.
//
//   You should have received a copy of the GNU Lesser General Public
//   License along with this program; if not, see
//   <https://www.gnu.org/licenses/>.
//
// The transcription into four-lane AVX2 form: Copyright (C) 2026 the
// sinecloud developers, under the same licence. The licence's text is in
// packaging/licenses/LGPL-2.1.txt (on Debian systems also in
// /usr/share/common-licenses/LGPL-2.1).
//
// SPDX-License-Identifier: LGPL-2.1-or-later

// glibc's double sine as it runs on processors with FMA and AVX2 (where
// glibc picks its FMA form), four arguments at once. The library's steps
// are taken one for one, with the same fused multiply-adds where it has
// them and plain roundings where it has none, and with its own table, so
// each lane gives the library's bits; a test compares the two over many
// arguments. Four calls cost the generator more than the sines themselves:
// each call makes it store and reload its extended values around it.
// Arguments beyond the ways written here (|x| >= 105414350, infinities,
// NaN) go to the library. It holds under rounding to nearest, the only
// mode this copies; the generator checks the mode once a frame.
//
// Only code compiled for AVX2 and FMA includes this; contraction stays off
// (the project's flags), so every fused multiply-add here is an intrinsic.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "SineTable.h"

namespace {

// The library's constants.
constexpr double Big = 0x1.8p+45;  // adding it rounds to a multiple of 1/128
constexpr double Sin3 = -0x1.5555555555515p-3, Sin5 = 0x1.11110e829872fp-7;
constexpr double Cos2 = 0.5, Cos4 = -0x1.5555555555535p-5, Cos6 = 0x1.6c16bedd9e239p-10;
constexpr double Taylor1 = -0x1.5555555555555p-3, Taylor2 = 0x1.1111111110ecep-7, Taylor3 = -0x1.a01a019db08b8p-13,
                 Taylor4 = 0x1.71de27b9a7ed9p-19, Taylor5 = -0x1.addffc2fcdf59p-26;
constexpr double TaylorBound = 0.126;
constexpr double HalfPiHigh = 0x1.921fb54442d18p+0, HalfPiRest = 0x1.1a62633145c07p-54;
constexpr double ToInt = 0x1.8p+52, TwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double HalfPi1 = 0x1.921fb58p+0, HalfPi2 = -0x1.dde973cp-27, HalfPi3 = -0x1.cb3b398p-55,
                 HalfPi4 = -0x1.d747f23e32ed7p-83;

// The library's ranges, by the high word of |x|: below Tiny sin x = x;
// below Near a sine about 0; below Middle a cosine about pi/2; below Far a
// reduction by multiples of pi/2. Beyond (and infinities, NaN) the library
// is called.
constexpr std::int64_t Tiny = 0x3e500000, Near = 0x3feb6000, Middle = 0x400368fd, Far = 0x419921fb;

using V = __m256d;

V Splat(double x) { return _mm256_set1_pd(x); }
V Select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
V Abs(V x) { return _mm256_andnot_pd(Splat(-0.0), x); }
V CopySign(V magnitude, V sign) { return _mm256_or_pd(Abs(magnitude), _mm256_and_pd(sign, Splat(-0.0))); }
V Negate(V x) { return _mm256_xor_pd(x, Splat(-0.0)); }
V FusedAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }        // a b + c
V FusedSubtract(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }   // a b - c
V FusedNegated(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }   // c - a b
V Below(__m256i highWord, std::int64_t bound)
{
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(bound), highWord));
}

// The table's four values at each lane's index, one vector each.
struct TableValues {
    V sine, sineRest, cosine, cosineRest;
};

TableValues Look(__m256i index)
{
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    const double* r0 = &table[static_cast<std::uint32_t>(_mm_cvtsi128_si64(low))].sine;
    const double* r1 = &table[static_cast<std::uint32_t>(_mm_extract_epi64(low, 1))].sine;
    const double* r2 = &table[static_cast<std::uint32_t>(_mm_cvtsi128_si64(high))].sine;
    const double* r3 = &table[static_cast<std::uint32_t>(_mm_extract_epi64(high, 1))].sine;
    // Lanes 0 and 2 in one vector, 1 and 3 in the other: the sines and
    // their rests, then the cosines and theirs.
    const V sines02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r0)), _mm_load_pd(r2), 1);
    const V sines13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r1)), _mm_load_pd(r3), 1);
    const V cosines02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r0 + 2)), _mm_load_pd(r2 + 2), 1);
    const V cosines13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r1 + 2)), _mm_load_pd(r3 + 2), 1);
    return {_mm256_unpacklo_pd(sines02, sines13), _mm256_unpackhi_pd(sines02, sines13),
            _mm256_unpacklo_pd(cosines02, cosines13), _mm256_unpackhi_pd(cosines02, cosines13)};
}

// sin(a + da) for |a| < 0.126, the library's short series.
V SeriesSine(V a, V da)
{
    const V aa = _mm256_mul_pd(a, a);
    V p = FusedAdd(aa, Splat(Taylor5), Splat(Taylor4));
    p = FusedAdd(aa, p, Splat(Taylor3));
    p = FusedAdd(aa, p, Splat(Taylor2));
    p = FusedAdd(aa, p, Splat(Taylor1));
    const V t = FusedSubtract(p, a, _mm256_mul_pd(da, Splat(0.5)));
    return _mm256_add_pd(a, FusedAdd(aa, t, da));
}

// The cosine polynomial about a table point x0 = i/128, with x = |a| - x0.
V CosinePolynomial(V xx) { return _mm256_mul_pd(xx, FusedAdd(xx, FusedAdd(xx, Splat(Cos6), Splat(Cos4)), Splat(Cos2))); }

// sin(a + da), its sign that of a, or cos(a + da), from the table. The
// library's two forms are one with the table's values swapped and negated
// (exactly) for the cosine, except for s, which the sine rounds once more.
V TableSineOrCosine(V cosine, V a, V da, V x0, const TableValues& t)
{
    const V zero = _mm256_setzero_pd();
    const V sineDx = Select(_mm256_cmp_pd(a, zero, _CMP_LE_OQ), Negate(da), da);
    const V cosineDx = Select(_mm256_cmp_pd(a, zero, _CMP_LT_OQ), Negate(da), da);
    // The sine's x is x0 itself (x0 + 0 is x0: x0 is never -0).
    const V x = _mm256_add_pd(x0, _mm256_and_pd(cosine, cosineDx));
    const V xx = _mm256_mul_pd(x, x);
    const V xxx = _mm256_mul_pd(x, xx);
    const V p = FusedAdd(xx, Splat(Sin5), Splat(Sin3));
    const V s = Select(cosine, FusedAdd(xxx, p, x), _mm256_add_pd(x, FusedAdd(xxx, p, sineDx)));
    // The cosine's c has no x dx term: x times 0 adds nothing to it.
    const V c = FusedAdd(x, _mm256_andnot_pd(cosine, sineDx), CosinePolynomial(xx));
    const V first = Select(cosine, Negate(t.sine), t.cosine);
    const V second = Select(cosine, t.cosine, t.sine);
    const V third = Select(cosine, Negate(t.sineRest), t.cosineRest);
    const V fourth = Select(cosine, t.cosineRest, t.sineRest);
    const V correction = FusedAdd(s, first, FusedNegated(c, second, FusedAdd(s, third, fourth)));
    const V value = _mm256_add_pd(second, correction);
    return Select(cosine, value, CopySign(value, a));
}

// x - n pi/2 as a + da, pi/2 in four parts, and n from the rounding.
struct Reduced {
    V a, da;
    __m256i n;
};

Reduced ReduceByHalfPi(V x)
{
    const V t = FusedAdd(x, Splat(TwoOverPi), Splat(ToInt));
    const V n = _mm256_sub_pd(t, Splat(ToInt));
    const V y = FusedNegated(n, Splat(HalfPi2), FusedNegated(n, Splat(HalfPi1), x));
    const V t2 = FusedNegated(n, Splat(HalfPi3), y);
    const V rest = FusedNegated(Splat(HalfPi3), n, _mm256_sub_pd(y, t2));
    const V b = FusedNegated(n, Splat(HalfPi4), t2);
    const V da = _mm256_add_pd(rest, FusedNegated(n, Splat(HalfPi4), _mm256_sub_pd(t2, b)));
    return {b, da, _mm256_castpd_si256(t)};
}

V LaneBit(__m256i n, int bit)
{
    const __m256i b = _mm256_set1_epi64x(bit);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(n, b), b));
}

// out[k] = sin(in[k]) as the library gives it, inline in the generator's
// loop.
inline void FourLibrarySines(const double* in, double* out)
{
    const V x = _mm256_loadu_pd(in);
    const __m256i highWord = _mm256_srli_epi64(_mm256_castpd_si256(Abs(x)), 32);
    const V tiny = Below(highWord, Tiny), near = Below(highWord, Near), middle = Below(highWord, Middle),
            far = Below(highWord, Far);
    const V reducing = _mm256_andnot_pd(middle, far);

    // Each lane's a + da: x itself, pi/2 - |x| (whose cosine is sin |x|), or
    // x reduced; lanes this does not take compute on 0, which keeps the
    // table index in range.
    const Reduced r = ReduceByHalfPi(x);
    const V fromHalfPi = _mm256_sub_pd(Splat(HalfPiHigh), Abs(x));
    V a = Select(near, x, Select(middle, fromHalfPi, r.a));
    V da = Select(near, _mm256_setzero_pd(), Select(middle, Splat(HalfPiRest), r.da));
    a = _mm256_and_pd(a, far);
    da = _mm256_and_pd(da, far);
    const V odd = _mm256_and_pd(reducing, LaneBit(r.n, 1));
    const V cosine = _mm256_or_pd(_mm256_andnot_pd(near, middle), odd);
    const V series = _mm256_cmp_pd(Abs(a), Splat(TaylorBound), _CMP_LT_OQ);

    const V u = _mm256_add_pd(Abs(a), Splat(Big));
    const V x0 = _mm256_sub_pd(Abs(a), _mm256_sub_pd(u, Splat(Big)));
    const __m256i index = _mm256_and_si256(_mm256_castpd_si256(u), _mm256_set1_epi64x(0xffffffff));
    const TableValues t = Look(index);

    V result = TableSineOrCosine(cosine, a, da, x0, t);
    const V seriesLanes = _mm256_andnot_pd(cosine, series);
    if (_mm256_movemask_pd(seriesLanes) != 0)
        result = Select(seriesLanes, SeriesSine(a, da), result);
    result = Select(_mm256_andnot_pd(near, middle), CopySign(result, x), result);
    result = Select(_mm256_and_pd(reducing, LaneBit(r.n, 2)), Negate(result), result);
    result = Select(tiny, x, result);
    _mm256_storeu_pd(out, result);

    // The library for the lanes beyond.
    const int library = 15 & ~_mm256_movemask_pd(far);
    if (library != 0)
        for (int lane = 0; lane < 4; ++lane)
            if (library >> lane & 1)
                out[lane] = std::sin(in[lane]);
}

}  // namespace
