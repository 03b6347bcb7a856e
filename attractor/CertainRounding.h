// Shortcuts for the software extended type where a chain of extended steps
// ends in a rounding to double or float: the chain's exact value is taken
// in pairs of doubles, with no extended step, and rounded; that gives the
// chain's own result wherever the pair lies farther from every halfway
// point of the narrow format than the chain's roundings and the pair's own
// error together can move it. Elsewhere, and for operands that are not
// normal or lie outside a safe range of exponents, the callers run the
// chain itself. The pairs need IEEE doubles rounding to nearest, without
// contraction into fused steps (the build turns that off).
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sinecloud/BitCast.h"

namespace {

// A value as a sum of two doubles.
struct DoublePair {
    double high, low;
};

// Powers of two from their exponent, for -1022 <= e <= 1023.
constexpr double PowerOfTwo(int e)
{
    return BitCast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// Exponents (of 2) within which every step below is exact or rounds as a
// normal double does, with room for products of two and for their errors.
constexpr int SafeExponent = 400;

// An extended value exactly as its top 53 significand bits and the 11
// below (both with its sign, the second smaller than an ulp of the first);
// a zero as two zeros. False for a value that is not normal or lies
// outside the safe range. E is the software type: the x87's builds never
// take these shortcuts.
template <class E>
[[gnu::always_inline]] inline bool SplitExtended(E v, DoublePair& out)
{
    const std::uint16_t signExponent = v.SignExponent();
    const std::uint64_t significand = v.Significand();
    const int exponent = (signExponent & 0x7FFF) - 16383;
    const std::uint64_t sign = static_cast<std::uint64_t>(signExponent >> 15) << 63;
    if (static_cast<unsigned>(exponent + SafeExponent) > 2u * SafeExponent || (significand >> 63) == 0) {
        if ((signExponent & 0x7FFF) != 0 || significand != 0)
            return false;
        out.high = out.low = BitCast<double>(sign);
        return true;
    }
    out.high = BitCast<double>(sign | static_cast<std::uint64_t>(exponent + 1023) << 52 |
                               (significand >> 11 & ((std::uint64_t{1} << 52) - 1)));
    out.low = static_cast<double>(static_cast<std::uint32_t>(significand & 0x7FF)) *
              BitCast<double>(sign | BitCast<std::uint64_t>(PowerOfTwo(exponent - 63)));
    return true;
}

// a + b exactly as the rounded sum and its error (Knuth's two-sum).
[[gnu::always_inline]] inline DoublePair TwoSum(double a, double b)
{
    const double sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    return {sum, (a - aPart) + (b - bPart)};
}

// a's top 26 bits and the rest (Veltkamp's split), for exact products
// without a fused multiply-add.
[[gnu::always_inline]] inline DoublePair SplitDouble(double a)
{
    const double scaled = 134217729.0 * a;  // 2^27 + 1
    const double high = scaled - (scaled - a);
    return {high, a - high};
}

// a b exactly as the rounded product and its error (Dekker's product).
[[gnu::always_inline]] inline DoublePair TwoProduct(double a, double b)
{
    const double product = a * b;
    const DoublePair x = SplitDouble(a), y = SplitDouble(b);
    return {product, ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low};
}

// The double nearest to every value within error of t.high + t.low, where
// |t.low| is at most half an ulp of t.high (as TwoSum leaves it): t.high,
// where the sum moved by the error either way still rounds to it (the
// rounding itself knows where its neighbours' halfway points lie, a power
// of two's lower one included); the error is enlarged a little, so that
// the test's own rounding of t.low and the error, and a tie, cannot pass.
// False also for a result below the safe range.
[[gnu::always_inline]] inline bool CertainDouble(DoublePair t, double error, double& out)
{
    const double margin = error * 1.000001;
    const double magnitude = std::fabs(t.high);
    if (!(magnitude > 0x1p-600) || t.high + (t.low + margin) != t.high || t.high + (t.low - margin) != t.high)
        return false;
    out = t.high;
    return true;
}

// The float nearest to every value within error of t.high + t.low, in the
// same way: the candidate is t.high's float, and the sum's offset from it
// is exact but for one rounding. The test's sums round to double before
// float, so the margin also covers half a double's ulp. False also for
// values beyond the float's normal range.
[[gnu::always_inline]] inline bool CertainFloat(DoublePair t, double error, float& out)
{
    const auto candidate = static_cast<float>(t.high);
    const double wide = candidate;
    const double magnitude = std::fabs(wide);
    if (!(magnitude > 0x1p-60 && magnitude < 0x1p100))
        return false;
    // t.high - candidate is exact: the two lie within a float's ulp.
    const double offset = (t.high - wide) + t.low;
    const double margin = error * 1.000001 + magnitude * 0x1p-50;
    if (static_cast<float>(wide + (offset + margin)) != candidate ||
        static_cast<float>(wide + (offset - margin)) != candidate)
        return false;
    out = candidate;
    return true;
}

// double(x p + c) as the extended steps give it, where certain: the
// product rounded, the sum rounded, then narrowed. Those two roundings
// move the value by at most 2^-64 (|x p| + |x p + c|) <= 2^-63 (|x p| + |c|);
// the pair's own error is below 2^-100 (|x p| + |c|).
[[gnu::always_inline]] inline bool CertainProductSum(DoublePair x, DoublePair p, DoublePair c, double& out)
{
    const DoublePair top = TwoProduct(x.high, p.high);
    const double middle = (x.high * p.low + x.low * p.high) + x.low * p.low;
    const DoublePair sum = TwoSum(top.high, c.high);
    const double rest = ((top.low + middle) + c.low) + sum.low;
    return CertainDouble(TwoSum(sum.high, rest), 0x1p-62 * (std::fabs(top.high) + std::fabs(c.high)), out);
}

template <class E>
[[gnu::always_inline]] inline bool CertainProductSum(E x, E p, E c, double& out)
{
    DoublePair xs, ps, cs;
    return SplitExtended(x, xs) && SplitExtended(p, ps) && SplitExtended(c, cs) && CertainProductSum(xs, ps, cs, out);
}

// The generator's four parameters as pairs, split once for the steps of a
// parameter set; split is false where one is outside the safe range, and
// for the x87's builds.
template <class E>
struct ParameterPairs {
    DoublePair p[4];
    bool split = false;
};

template <class E>
ParameterPairs<E> SplitParameters(const E (&p)[4])
{
    ParameterPairs<E> pairs;
    if constexpr (!std::is_floating_point_v<E>)
        pairs.split = SplitExtended(p[0], pairs.p[0]) && SplitExtended(p[1], pairs.p[1]) &&
                      SplitExtended(p[2], pairs.p[2]) && SplitExtended(p[3], pairs.p[3]);
    return pairs;
}

// double(x p[k] + p[k + 1]) for the parameters split in pairs.
template <class E>
[[gnu::always_inline]] inline double NarrowedProductSum(E x, const E (&p)[4], const ParameterPairs<E>& pairs, int k)
{
    if constexpr (!std::is_floating_point_v<E>) {
        DoublePair xs;
        double result = 0;
        if (pairs.split && SplitExtended(x, xs) && CertainProductSum(xs, pairs.p[k], pairs.p[k + 1], result))
            return result;
    }
    return static_cast<double>(x * p[k] + p[k + 1]);
}

// double((e0 e0 + e1 e1) + e2 e2) as the extended steps give it, where
// certain: five roundings of values no larger than the sum, at most
// 3 2^-64 of it in all.
template <class E>
[[gnu::always_inline]] inline bool CertainSquaredLength(E e0, E e1, E e2, double& out)
{
    DoublePair a, b, c;
    if (!SplitExtended(e0, a) || !SplitExtended(e1, b) || !SplitExtended(e2, c))
        return false;
    const DoublePair a2 = TwoProduct(a.high, a.high), b2 = TwoProduct(b.high, b.high),
                     c2 = TwoProduct(c.high, c.high);
    const auto cross = [](DoublePair v) { return (2 * v.high) * v.low + v.low * v.low; };
    const DoublePair first = TwoSum(a2.high, b2.high);
    const DoublePair second = TwoSum(first.high, c2.high);
    const double rest = (((a2.low + b2.low) + c2.low) + ((cross(a) + cross(b)) + cross(c))) +
                        (first.low + second.low);
    return CertainDouble(TwoSum(second.high, rest), 0x1p-61 * second.high, out);
}

template <class E>
[[gnu::always_inline]] inline double NarrowedSquaredLength(E e0, E e1, E e2)
{
    if constexpr (!std::is_floating_point_v<E>) {
        double result = 0;
        if (CertainSquaredLength(e0, e1, e2, result))
            return result;
    }
    return static_cast<double>((e0 * e0 + e1 * e1) + e2 * e2);
}

// Sets w = float(((v - low) scale) - 0.5) as the extended steps give it and
// returns true, where low <= v <= high (so the bounds stay) and the
// rounding is certain: the steps move the value by at most
// 2^-63 (|(v - low) scale| + |w|).
template <class E>
[[gnu::always_inline]] inline bool CertainScaledSample(E v, float low, float high, float scale, float& w)
{
    if constexpr (!std::is_floating_point_v<E>) {
        DoublePair vs;
        const double s = scale;
        if (!SplitExtended(v, vs) || !(std::fabs(s) < 0x1p200 && std::fabs(s) > 0x1p-200))
            return false;
        // v below a double d exactly where its top bits are, or equal
        // them with a negative rest (the top bits are v truncated).
        const double l = low, h = high;
        if (vs.high < l || (vs.high == l && vs.low < 0) || vs.high > h || (vs.high == h && vs.low > 0))
            return false;
        const DoublePair difference = TwoSum(vs.high, -l);
        const double differenceRest = difference.low + vs.low;
        const DoublePair product = TwoProduct(difference.high, s);
        const DoublePair shifted = TwoSum(product.high, -0.5);
        const double rest = (product.low + differenceRest * s) + shifted.low;
        const double error = 0x1p-61 * (std::fabs(product.high) + std::fabs(shifted.high)) +
                             0x1p-95 * (std::fabs(vs.high) + std::fabs(l)) * std::fabs(s);
        return CertainFloat(TwoSum(shifted.high, rest), error, w);
    }
    return false;
}

}  // namespace
