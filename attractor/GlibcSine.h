// This file transcribes the GNU C Library's double-precision sine and
// cosine, sysdeps/ieee754/dbl-64/s_sin.c, in its form without FMA, and is under that
// library's licence, not the MIT licence of the rest of sinecloud:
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
// The transcription: Copyright (C) 2026 the sinecloud developers, under the
// same licence. The licence's text is in packaging/licenses/LGPL-2.1.txt
// (on Debian systems also in /usr/share/common-licenses/LGPL-2.1).
//
// SPDX-License-Identifier: LGPL-2.1-or-later
//
// glibc's double sine and cosine as they run where glibc does not pick its
// FMA form (processors without FMA, or GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2):
// the library's steps one for one in plain double arithmetic, which every
// IEEE machine computes alike under rounding to nearest, so that a build
// without glibc draws the same pictures as Linux. A test compares them with
// the library. Arguments beyond the reductions copied here (|x| >= 105414350,
// where the library reduces with many words of 2/pi) go to the platform's
// own sine and cosine.
#pragma once

#include <cmath>
#include <cstdint>

#include "SineTable.h"
#include "sinecloud/BitCast.h"

namespace {
namespace GlibcSines {

constexpr double Sin3 = -0x1.5555555555515p-3, Sin5 = 0x1.11110e829872fp-7;
constexpr double Cos2 = 0.5, Cos4 = -0x1.5555555555535p-5, Cos6 = 0x1.6c16bedd9e239p-10;
constexpr double Taylor1 = -0x1.5555555555555p-3, Taylor2 = 0x1.1111111110ecep-7, Taylor3 = -0x1.a01a019db08b8p-13,
                 Taylor4 = 0x1.71de27b9a7ed9p-19, Taylor5 = -0x1.addffc2fcdf59p-26;
constexpr double Big = 0x1.8p+45;  // adding it rounds to a multiple of 1/128
constexpr double HalfPiHigh = 0x1.921fb54442d18p+0, HalfPiRest = 0x1.1a62633145c07p-54;
constexpr double ToInt = 0x1.8p+52, TwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double HalfPi1 = 0x1.921fb58p+0, HalfPi2 = -0x1.dde973cp-27, HalfPi3 = -0x1.cb3b398p-55,
                 HalfPi4 = -0x1.d747f23e32ed7p-83;
// The library's ranges, by the high word of |x|.
constexpr std::uint32_t SineTiny = 0x3e500000, CosineTiny = 0x3e400000, Near = 0x3feb6000, Middle = 0x400368fd,
                        Far = 0x419921fb;

inline std::uint32_t HighWord(double x) { return static_cast<std::uint32_t>(BitCast<std::uint64_t>(x) >> 32) & 0x7fffffffu; }

// The table entry nearest |x|, from the low word of Big + |x|.
inline const TableEntry& Entry(double u) { return table[static_cast<std::uint32_t>(BitCast<std::uint64_t>(u))]; }

// cos(x + dx) from the table.
inline double CosineOf(double x, double dx)
{
    if (x < 0)
        dx = -dx;
    const double u = Big + std::fabs(x);
    x = std::fabs(x) - (u - Big) + dx;
    const double xx = x * x;
    const double s = x + x * xx * (Sin3 + xx * Sin5);
    const double c = xx * (Cos2 + xx * (Cos4 + xx * Cos6));
    const TableEntry& t = Entry(u);
    const double cor = (t.cosineRest - s * t.sineRest - t.cosine * c) - t.sine * s;
    return t.cosine + cor;
}

// sin(x + dx): the short series near 0, else from the table.
inline double SineOf(double x, double dx)
{
    const double old = x;
    if (std::fabs(x) < 0.126) {
        const double xx = x * x;
        const double polynomial = (((Taylor5 * xx + Taylor4) * xx + Taylor3) * xx + Taylor2) * xx + Taylor1;
        const double t = (polynomial * x - 0.5 * dx) * xx + dx;
        return x + t;
    }
    if (x <= 0)
        dx = -dx;
    const double u = Big + std::fabs(x);
    x = std::fabs(x) - (u - Big);
    const double xx = x * x;
    const double s = x + (dx + x * xx * (Sin3 + xx * Sin5));
    const double c = x * dx + xx * (Cos2 + xx * (Cos4 + xx * Cos6));
    const TableEntry& t = Entry(u);
    const double cor = (t.sineRest + s * t.cosineRest - t.sine * c) + t.cosine * s;
    return std::copysign(t.sine + cor, old);
}

// x reduced by the multiple n of pi/2 nearest it, to a + da; returns n & 3.
inline int Reduce(double x, double& a, double& da)
{
    const double t = x * TwoOverPi + ToInt;
    const double xn = t - ToInt;
    const double y = (x - xn * HalfPi1) - xn * HalfPi2;
    const int n = static_cast<int>(BitCast<std::uint64_t>(t) & 3);
    double t1 = xn * HalfPi3;
    const double t2 = y - t1;
    double db = (y - t2) - t1;
    t1 = xn * HalfPi4;
    const double b = t2 - t1;
    db += (t2 - b) - t1;
    a = b;
    da = db;
    return n;
}

inline double OfQuadrant(double a, double da, int n)
{
    const double value = (n & 1) ? CosineOf(a, da) : SineOf(a, da);
    return (n & 2) ? -value : value;
}

}  // namespace GlibcSines

// sin x and cos x, bit for bit the library's.

[[maybe_unused]] double GlibcSine(double x)
{
    using namespace GlibcSines;
    const std::uint32_t k = HighWord(x);
    if (k < SineTiny)
        return x;
    if (k < Near)
        return SineOf(x, 0);
    if (k < Middle)
        return std::copysign(CosineOf(HalfPiHigh - std::fabs(x), HalfPiRest), x);
    if (k < Far) {
        double a, da;
        const int n = Reduce(x, a, da);
        return OfQuadrant(a, da, n);
    }
    return std::sin(x);
}

[[maybe_unused]] double GlibcCosine(double x)
{
    using namespace GlibcSines;
    const std::uint32_t k = HighWord(x);
    if (k < CosineTiny)
        return 1.0;
    if (k < Near)
        return CosineOf(x, 0);
    if (k < Middle) {
        const double y = HalfPiHigh - std::fabs(x);
        const double a = y + HalfPiRest;
        const double da = (y - a) + HalfPiRest;
        return SineOf(a, da);
    }
    if (k < Far) {
        double a, da;
        const int n = Reduce(x, a, da);
        return OfQuadrant(a, da, n + 1);
    }
    return std::cos(x);
}

}  // namespace
