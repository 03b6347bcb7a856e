// The x87's 80-bit extended arithmetic in software, for builds whose long
// double is another format (WebAssembly's is IEEE quad): every result is the
// one the x87 gives under the control word programs start with (64-bit
// significand, rounding to nearest even, exceptions masked), subnormals,
// infinities and NaNs included. A test compares it with the x87 over random
// operands and the edges.
//
// The common case, finite normal operands with a normal result, takes a
// short path in each operation; everything else (and the benchmark's
// "general" forms) the full one. WebAssembly has no 128-bit arithmetic of
// its own, so the short paths use 64-bit halves and a 64-bit divide there.
#pragma once

#include <bit>
#include <type_traits>
#include <concepts>
#include <cstdint>
#include <limits>

#include "BitCast.h"

class SoftExtended {
public:
    using Wide = unsigned __int128;

    constexpr SoftExtended() = default;
    constexpr SoftExtended(double x) { *this = FromDouble(BitCast<std::uint64_t>(x)); }
    constexpr SoftExtended(float x) { *this = FromFloat(BitCast<std::uint32_t>(x)); }
    template <std::integral I>
    constexpr SoftExtended(I x)
    {
        const bool negative = x < 0;
        const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
        *this = FromMagnitude(negative, magnitude);
    }
    // A long double constant, which must be a double: the core's literals.
    consteval SoftExtended(long double x)
    {
        const auto narrow = static_cast<double>(x);
        if (static_cast<long double>(narrow) != x)
            throw "not a double";
        *this = FromDouble(BitCast<std::uint64_t>(narrow));
    }

    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        SoftExtended v;
        v.signExponent_ = signExponent;
        v.significand_ = significand;
        return v;
    }
    constexpr std::uint16_t SignExponent() const { return signExponent_; }
    constexpr std::uint64_t Significand() const { return significand_; }

    [[gnu::always_inline]] explicit constexpr operator double() const
    {
        std::uint64_t bits = 0;
        return BitCast<double>(NarrowNormal(Double, bits) ? bits : Narrow(Double));
    }
    [[gnu::always_inline]] explicit constexpr operator float() const
    {
        std::uint64_t bits = 0;
        return BitCast<float>(static_cast<std::uint32_t>(NarrowNormal(Single, bits) ? bits : Narrow(Single)));
    }
    // Truncated toward zero; the x87's integer indefinite, the format's
    // most negative value, where there is no result of that width.
    explicit constexpr operator std::int32_t() const { return static_cast<std::int32_t>(Truncate(32)); }
    explicit constexpr operator std::int64_t() const { return Truncate(64); }

    [[gnu::always_inline]] friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b)
    {
        SoftExtended sum;
        return NormalSum(a, b, sum) ? sum : Add(a, b, false);
    }
    [[gnu::always_inline]] friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b)
    {
        SoftExtended sum;
        return NormalSum(a, -b, sum) ? sum : Add(a, b, true);
    }
    [[gnu::always_inline]] friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b)
    {
        // Normal operands: the significands' product has its top bit at 127
        // or 126, a shift of one or none.
        if (a.Normal() && b.Normal()) {
            std::uint64_t high = 0, low = 0;
            Multiply(a.significand_, b.significand_, high, low);
            const auto top = static_cast<int>(high >> 63), shift = top ^ 1;
            high = high << shift | (low >> 63 & shift);
            low <<= shift;
            const int field = a.ExponentField() + b.ExponentField() - Bias + top;
            const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.signExponent_) & SignBit);
            SoftExtended product;
            if (RoundNormal(sign, field, high, low, product))
                return product;
        }
        // A zero times a normal value or a zero, as where a cloud starts.
        if ((a.IsZero() && (b.Normal() || b.IsZero())) || (b.IsZero() && a.Normal()))
            return Zero(a.Negative() != b.Negative());
        return GeneralProduct(a, b);
    }
    [[gnu::always_inline]] friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b)
    {
        // Normal operands: 64 bits of the quotient and its remainder r, from
        // one divide. The rest below them is r / y, more than a half exactly
        // where r > y - r, and never a half (y would need 64 factors of 2).
        if (a.Normal() && b.Normal()) {
            const std::uint64_t x = a.significand_, y = b.significand_;
            const bool atLeastOne = x >= y;
            std::uint64_t remainder = 0;
            const std::uint64_t quotient =
                DivideWide(atLeastOne ? x >> 1 : x, atLeastOne ? x << 63 : 0, y, remainder);
            const std::uint64_t rest = remainder > y - remainder ? IntegerBit | 1 : remainder != 0;
            const int field = a.ExponentField() - b.ExponentField() + Bias - !atLeastOne;
            const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.signExponent_) & SignBit);
            SoftExtended result;
            if (RoundNormal(sign, field, quotient, rest, result))
                return result;
        }
        return GeneralQuotient(a, b);
    }
    constexpr SoftExtended operator-() const { return FromBits(signExponent_ ^ SignBit, significand_); }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }
    friend SoftExtended SquareRoot(SoftExtended a);
    friend constexpr SoftExtended Abs(SoftExtended a) { return FromBits(a.signExponent_ & ~SignBit, a.significand_); }

    // Truncated toward zero to a signed integer of this many bits.
    constexpr std::int64_t Truncate(int bits) const;

    // The operations' full forms, out of line: where the short paths give
    // up, and the benchmark's measure of them.
    static constexpr SoftExtended GeneralSum(SoftExtended a, SoftExtended b) { return Add(a, b, false); }
    [[gnu::noinline]] static constexpr SoftExtended GeneralProduct(SoftExtended a, SoftExtended b)
    {
        if (a.IsNaN() || b.IsNaN())
            return PropagateNaN(a, b);
        const bool negative = a.Negative() != b.Negative();
        if (a.IsInfinite() || b.IsInfinite()) {
            if (a.IsZero() || b.IsZero())
                return DefaultNaN();
            return Infinity(negative);
        }
        if (a.IsZero() || b.IsZero())
            return Zero(negative);
        const Unpacked x = Unpack(a), y = Unpack(b);
        const Wide product = Product(x.significand, y.significand);
        return RoundPack(negative, x.exponent + y.exponent, product);
    }
    [[gnu::noinline]] static constexpr SoftExtended GeneralQuotient(SoftExtended a, SoftExtended b)
    {
        if (a.IsNaN() || b.IsNaN())
            return PropagateNaN(a, b);
        const bool negative = a.Negative() != b.Negative();
        if (a.IsInfinite())
            return b.IsInfinite() ? DefaultNaN() : Infinity(negative);
        if (b.IsInfinite())
            return Zero(negative);
        if (b.IsZero())
            return a.IsZero() ? DefaultNaN() : Infinity(negative);
        if (a.IsZero())
            return Zero(negative);
        const Unpacked x = Unpack(a), y = Unpack(b);
        // 64 bits of the quotient, 64 more, and whether anything remains.
        const bool atLeastOne = x.significand >= y.significand;
        const Wide numerator = Wide{x.significand} << (atLeastOne ? 63 : 64);
        const auto quotient = static_cast<std::uint64_t>(numerator / y.significand);
        const Wide remainder = numerator % y.significand;
        const Wide next = remainder << 64;
        const auto more = static_cast<std::uint64_t>(next / y.significand);
        const bool sticky = next % y.significand != 0;
        const Wide fraction = (Wide{quotient} << 64) | more | (sticky ? 1 : 0);
        return RoundPack(negative, x.exponent - y.exponent - (atLeastOne ? 1 : 2), fraction);
    }
    static constexpr double GeneralToDouble(SoftExtended a) { return BitCast<double>(a.Narrow(Double)); }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Equal; }
    friend constexpr bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Less; }
    friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return Compare(b, a) == Order::Less; }
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b)
    {
        const Order o = Compare(a, b);
        return o == Order::Less || o == Order::Equal;
    }
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

private:
    static constexpr std::uint16_t SignBit = 0x8000;
    static constexpr int MaxExponent = 0x7FFF;
    static constexpr int Bias = 16383;
    static constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

    // A double or single as its fields.
    struct Format {
        int significandBits;  // stored, without the hidden bit
        int exponentMax;
        int bias;
    };
    static constexpr Format Double{52, 2047, 1023};
    static constexpr Format Single{23, 255, 127};

    enum class Order { Less, Equal, Greater, Unordered };

    // A finite nonzero value as sign, unbiased exponent e and significand
    // with its top bit set: significand / 2^63 * 2^e.
    struct Unpacked {
        bool negative;
        int exponent;
        std::uint64_t significand;
    };

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;

    constexpr bool Negative() const { return (signExponent_ & SignBit) != 0; }
    constexpr int ExponentField() const { return signExponent_ & MaxExponent; }
    constexpr bool IsNaN() const { return ExponentField() == MaxExponent && (significand_ << 1) != 0; }
    constexpr bool IsInfinite() const { return ExponentField() == MaxExponent && (significand_ << 1) == 0; }
    constexpr bool IsZero() const { return ExponentField() == 0 && significand_ == 0; }

    static constexpr SoftExtended Zero(bool negative) { return FromBits(negative ? SignBit : 0, 0); }
    static constexpr SoftExtended Infinity(bool negative)
    {
        return FromBits(static_cast<std::uint16_t>((negative ? SignBit : 0) | MaxExponent), IntegerBit);
    }
    // The x87's real indefinite, what an invalid operation gives.
    static constexpr SoftExtended DefaultNaN() { return FromBits(SignBit | MaxExponent, IntegerBit | QuietBit); }
    constexpr SoftExtended Quietened() const { return FromBits(signExponent_, significand_ | QuietBit); }

    // The NaN the x87 gives for two operands of which one at least is a NaN:
    // the quiet one of a quiet and a signalling NaN, else the larger
    // significand, else the positive one.
    static constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b)
    {
        const bool aNaN = a.IsNaN(), bNaN = b.IsNaN();
        if (!bNaN)
            return a.Quietened();
        if (!aNaN)
            return b.Quietened();
        const bool aQuiet = (a.significand_ & QuietBit) != 0, bQuiet = (b.significand_ & QuietBit) != 0;
        if (aQuiet != bQuiet)
            return aQuiet ? a : b;
        const SoftExtended qa = a.Quietened(), qb = b.Quietened();
        if (qa.significand_ != qb.significand_)
            return qa.significand_ > qb.significand_ ? qa : qb;
        return qa.signExponent_ < qb.signExponent_ ? qa : qb;
    }

    static constexpr Unpacked Unpack(SoftExtended a)
    {
        int exponent = a.ExponentField();
        std::uint64_t significand = a.significand_;
        if (exponent == 0) {
            // Subnormal: the exponent of the smallest normal, then normalised.
            exponent = 1;
            const int shift = std::countl_zero(significand);
            significand <<= shift;
            exponent -= shift;
        }
        return {a.Negative(), exponent - Bias, significand};
    }

    // Rounds fraction / 2^127 * 2^(exponent + 1) to the format, nearest even;
    // the fraction need not be normalised, and a bit at its bottom stands
    // for anything nonzero shifted out below it.
    static constexpr SoftExtended RoundPack(bool negative, int exponent, Wide fraction)
    {
        // In 64-bit halves: WebAssembly has no 128-bit shifts but calls.
        auto high = static_cast<std::uint64_t>(fraction >> 64);
        auto low = static_cast<std::uint64_t>(fraction);
        if (high == 0) {
            if (low == 0)
                return Zero(negative);
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int leading = std::countl_zero(high);
        if (leading != 0) {
            high = (high << leading) | (low >> (64 - leading));
            low <<= leading;
        }
        int field = exponent + 1 - leading + Bias;
        if (field <= 0) {
            const Wide shifted = ShiftRightJam((Wide{high} << 64) | low, 1 - field);
            high = static_cast<std::uint64_t>(shifted >> 64);
            low = static_cast<std::uint64_t>(shifted);
            field = 0;
        }
        std::uint64_t significand = high;
        if (low > IntegerBit || (low == IntegerBit && (significand & 1) != 0)) {
            ++significand;
            if (significand == 0) {
                significand = IntegerBit;
                ++field;
            } else if (field == 0 && significand == IntegerBit) {
                field = 1;  // rounded up out of the subnormals
            }
        }
        if (field >= MaxExponent)
            return Infinity(negative);
        return FromBits(static_cast<std::uint16_t>((negative ? SignBit : 0) | field), significand);
    }

    // a b exactly, from 32-bit halves: cheaper on WebAssembly than its
    // general 128-bit multiplication.
    static constexpr Wide Product(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
        const std::uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow,
                            highHigh = aHigh * bHigh;
        const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
        const std::uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
        const std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
        return (Wide{high} << 64) | low;
    }

    static constexpr Wide ShiftRightJam(Wide x, int shift)
    {
        if (shift <= 0)
            return x;
        if (shift >= 128)
            return x != 0 ? 1 : 0;
        const Wide lost = x & ((Wide{1} << shift) - 1);
        return (x >> shift) | (lost != 0 ? 1 : 0);
    }

    static constexpr SoftExtended FromMagnitude(bool negative, std::uint64_t magnitude)
    {
        if (magnitude == 0)
            return Zero(false);
        const int shift = std::countl_zero(magnitude);
        return FromBits(static_cast<std::uint16_t>((negative ? SignBit : 0) | (63 - shift + Bias)), magnitude << shift);
    }

    // A double or single, exactly; a signalling NaN is quietened, as the
    // x87 loads it.
    [[gnu::noinline]] static constexpr SoftExtended Widen(std::uint64_t bits, const Format& f)
    {
        const int total = f.significandBits + 1 + (f.exponentMax == 2047 ? 11 : 8);
        const bool negative = (bits >> (total - 1)) != 0;
        const int field = static_cast<int>(bits >> f.significandBits) & f.exponentMax;
        const std::uint64_t stored = bits & ((std::uint64_t{1} << f.significandBits) - 1);
        const std::uint16_t sign = negative ? SignBit : 0;
        if (field == f.exponentMax) {
            if (stored == 0)
                return Infinity(negative);
            return FromBits(sign | MaxExponent, IntegerBit | QuietBit | (stored << (63 - f.significandBits)));
        }
        if (field == 0) {
            if (stored == 0)
                return Zero(negative);
            const int shift = std::countl_zero(stored);
            const int exponent = 63 - shift - f.significandBits + 1 - f.bias;
            return FromBits(static_cast<std::uint16_t>(sign | (exponent + Bias)), stored << shift);
        }
        return FromBits(static_cast<std::uint16_t>(sign | (field - f.bias + Bias)),
                        IntegerBit | (stored << (63 - f.significandBits)));
    }
    // Normals and zeros here, the rest in full.
    static constexpr SoftExtended FromDouble(std::uint64_t bits)
    {
        const auto field = static_cast<unsigned>(bits >> 52) & 0x7FF;
        if (field - 1 < 2046u)
            return FromBits(static_cast<std::uint16_t>((bits >> 48 & SignBit) | (field - 1023 + Bias)),
                            IntegerBit | bits << 11);
        if ((bits << 1) == 0)
            return Zero(bits >> 63 != 0);
        return Widen(bits, Double);
    }
    static constexpr SoftExtended FromFloat(std::uint32_t bits)
    {
        const unsigned field = bits >> 23 & 0xFF;
        if (field - 1 < 254u)
            return FromBits(static_cast<std::uint16_t>((bits >> 16 & SignBit) | (field - 127 + Bias)),
                            IntegerBit | std::uint64_t{bits} << 40);
        if ((bits << 1) == 0)
            return Zero(bits >> 31 != 0);
        return Widen(bits, Single);
    }

    // This value rounded to nearest even in the format, as its bits, where
    // both are normal: the top bits, rounded on the ones below; a carry
    // out of the significand moves into the exponent by the addition
    // itself, to infinity from the format's largest value. False for the
    // full path.
    [[gnu::always_inline]] constexpr bool NarrowNormal(const Format& f, std::uint64_t& bits) const
    {
        const int field = ExponentField() - Bias + f.bias;
        if (static_cast<unsigned>(field - 1) >= static_cast<unsigned>(f.exponentMax - 1) || (significand_ & IntegerBit) == 0)
            return false;
        const int drop = 63 - f.significandBits;
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        std::uint64_t kept = significand_ >> drop;
        const std::uint64_t rest = significand_ & ((half << 1) - 1);
        kept += (rest > half) | ((rest == half) & kept & 1);
        const std::uint64_t sign = Negative() ? std::uint64_t{1} << (f.significandBits + (f.exponentMax == 2047 ? 11 : 8)) : 0;
        bits = sign | ((static_cast<std::uint64_t>(field - 1) << f.significandBits) + kept);
        return true;
    }

    // This value rounded to nearest even in the format, as its bits.
    [[gnu::noinline]] constexpr std::uint64_t Narrow(const Format& f) const
    {
        const int signShift = f.significandBits + (f.exponentMax == 2047 ? 11 : 8);
        const std::uint64_t sign = Negative() ? std::uint64_t{1} << signShift : 0;
        const std::uint64_t storedMask = (std::uint64_t{1} << f.significandBits) - 1;
        const auto top = static_cast<std::uint64_t>(f.exponentMax) << f.significandBits;
        if (IsNaN())
            return sign | top | (std::uint64_t{1} << (f.significandBits - 1)) |
                   ((significand_ >> (63 - f.significandBits)) & storedMask);
        if (IsInfinite())
            return sign | top;
        if (IsZero())
            return sign;
        const Unpacked u = Unpack(*this);
        int field = u.exponent + f.bias;
        if (field >= f.exponentMax)
            return sign | top;
        // Bits of the significand below the format's: more where the result
        // is subnormal.
        int drop = 63 - f.significandBits;
        if (field <= 0) {
            drop += 1 - field;
            field = 0;
        }
        std::uint64_t kept = 0;
        if (drop >= 64) {
            // Below half the smallest subnormal but for the first case,
            // where the significand's own top bit is the first one dropped.
            kept = drop == 64 && u.significand > IntegerBit ? 1 : 0;
        } else {
            kept = u.significand >> drop;
            const std::uint64_t rest = u.significand & ((std::uint64_t{1} << drop) - 1);
            const std::uint64_t half = std::uint64_t{1} << (drop - 1);
            if (rest > half || (rest == half && (kept & 1) != 0))
                ++kept;
        }
        // A carry out of the significand, or out of the subnormals, moves
        // into the exponent field by the addition itself.
        const std::uint64_t hidden = std::uint64_t{1} << f.significandBits;
        std::uint64_t bits = field == 0 ? kept : (static_cast<std::uint64_t>(field) << f.significandBits) + (kept - hidden);
        if (bits >= top)
            return sign | top;
        return sign | bits;
    }

    [[gnu::always_inline]] static constexpr Order Compare(SoftExtended a, SoftExtended b)
    {
        if (a.Normal() && b.Normal()) {
            const int aField = a.ExponentField(), bField = b.ExponentField();
            const bool smaller = (aField < bField) | ((aField == bField) & (a.significand_ < b.significand_));
            const bool same = (a.signExponent_ == b.signExponent_) & (a.significand_ == b.significand_);
            if (a.Negative() != b.Negative())
                return a.Negative() ? Order::Less : Order::Greater;
            if (same)
                return Order::Equal;
            return smaller != a.Negative() ? Order::Less : Order::Greater;
        }
        if (a.IsNaN() || b.IsNaN())
            return Order::Unordered;
        if (a.IsZero() && b.IsZero())
            return Order::Equal;
        if (a.Negative() != b.Negative())
            return a.Negative() ? Order::Less : Order::Greater;
        const Wide x = (Wide{static_cast<std::uint64_t>(a.ExponentField())} << 64) | a.significand_;
        const Wide y = (Wide{static_cast<std::uint64_t>(b.ExponentField())} << 64) | b.significand_;
        if (x == y)
            return Order::Equal;
        return (x < y) != a.Negative() ? Order::Less : Order::Greater;
    }

    // Finite and normal: an exponent field of 1 to 32766 and the integer
    // bit set (the x87's unnormals take the full path).
    constexpr bool Normal() const
    {
        return static_cast<unsigned>(ExponentField() - 1) < MaxExponent - 1u && (significand_ & IntegerBit) != 0;
    }

    // Rounds significand + rest / 2^64 to nearest even and packs it with
    // the sign and exponent field, where the result is normal; false
    // otherwise, for the full path. Without branches but the last: which
    // way a rounding goes is a coin's toss the processor cannot predict.
    [[gnu::always_inline]] static constexpr bool RoundNormal(std::uint16_t sign, int field, std::uint64_t significand, std::uint64_t rest,
                                      SoftExtended& result)
    {
        significand += (rest > IntegerBit) | ((rest == IntegerBit) & significand & 1);
        // A carry out of the top leaves zero: one binade up.
        const bool carry = significand == 0;
        significand |= static_cast<std::uint64_t>(carry) << 63;
        field += carry;
        if (static_cast<unsigned>(field - 1) >= MaxExponent - 1u)
            return false;
        result = FromBits(static_cast<std::uint16_t>(sign | field), significand);
        return true;
    }

    // a + b for normal operands less than 64 binades apart: the larger's
    // significand over bits 126 to 63, the smaller's aligned below it, so
    // that the sum or difference is exact in 128 bits with the top one
    // free for a carry; then one normalising shift and the one rounding.
    // Which operand is larger, and whether the signs differ, go into
    // selections rather than branches. False for the full path (operands
    // or a result that is not normal, a difference cancelled to 64 bits or
    // fewer).
    [[gnu::always_inline]] static constexpr bool NormalSum(SoftExtended a, SoftExtended b, SoftExtended& sum)
    {
        if (!(a.Normal() && b.Normal())) {
            // A zero and a normal value, as where a cloud starts: the
            // normal one, exactly; two zeros: negative where both are.
            if (a.IsZero() && b.Normal()) {
                sum = b;
                return true;
            }
            if (b.IsZero() && a.Normal()) {
                sum = a;
                return true;
            }
            if (a.IsZero() && b.IsZero()) {
                sum = Zero(a.Negative() && b.Negative());
                return true;
            }
            return false;
        }
        const int aField = a.ExponentField(), bField = b.ExponentField();
        const bool swap = (aField < bField) | ((aField == bField) & (a.significand_ < b.significand_));
        // The larger and the smaller by masks, which the compiler keeps
        // free of branches where it would turn selections into jumps.
        const std::uint64_t mask = std::uint64_t{0} - swap;
        const std::uint64_t exchanged = (a.significand_ ^ b.significand_) & mask;
        const std::uint64_t large = a.significand_ ^ exchanged, small = b.significand_ ^ exchanged;
        const int apart = aField - bField;
        const int distance = (apart ^ -static_cast<int>(swap)) + swap;
        const int field = aField - (apart & -static_cast<int>(swap));
        const auto sign =
            static_cast<std::uint16_t>((a.signExponent_ ^ ((a.signExponent_ ^ b.signExponent_) & mask)) & SignBit);
        if (distance >= 64)
            return false;
        // x + y in 64-bit halves (no 128-bit temporaries, which the
        // compiler keeps in memory), y complemented plus one where the
        // signs differ.
        const std::uint64_t subtract = (a.signExponent_ ^ b.signExponent_) >> 15, complement = std::uint64_t{0} - subtract;
        const std::uint64_t xHigh = large >> 1, xLow = large << 63;
        const std::uint64_t yHigh = ((small >> 1) >> distance) ^ complement, yLow = (small << (63 - distance)) ^ complement;
        std::uint64_t low = xLow + yLow;
        std::uint64_t carry = low < xLow;
        low += subtract;
        carry += low < subtract;
        const std::uint64_t high = xHigh + yHigh + carry;
        if (high == 0)
            return false;
        const int shift = __builtin_clzll(high);
        const std::uint64_t significand = high << shift | (low >> 1) >> (63 - shift);
        return RoundNormal(sign, field + 1 - shift, significand, low << shift, sum);
    }

    // The high and low halves of a b.
    [[gnu::always_inline]] static constexpr void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low)
    {
#if defined(__wasm__)
        const Wide p = Product(a, b);
#else
        const Wide p = Wide{a} * b;
#endif
        high = static_cast<std::uint64_t>(p >> 64);
        low = static_cast<std::uint64_t>(p);
    }

    // (high 2^64 + low) / divisor for a divisor with its top bit set and
    // high below it, and the remainder. Off x86-64 (WebAssembly, ARM64),
    // whose compilers divide 128 bits only in a runtime call, in 32-bit
    // digits with 64-bit divides (Knuth's algorithm D for two digits).
    [[gnu::always_inline]] static constexpr std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                              std::uint64_t& remainder)
    {
#if defined(__x86_64__)
        // The processor's own 128-by-64-bit divide, which the compiler
        // reaches only through a library call (its operands could overflow
        // the quotient; here high < divisor rules that out).
        if (!std::is_constant_evaluated()) {
            std::uint64_t quotient = 0;
            asm("divq %[divisor]" : "=a"(quotient), "=d"(remainder) : [divisor] "rm"(divisor), "a"(low), "d"(high) : "cc");
            return quotient;
        }
#endif
        constexpr std::uint64_t digit = std::uint64_t{1} << 32;
        const std::uint64_t divisorHigh = divisor >> 32, divisorLow = divisor & (digit - 1);
        const std::uint64_t lowHigh = low >> 32, lowLow = low & (digit - 1);
        const auto step = [&](std::uint64_t top, std::uint64_t next, std::uint64_t& rest) {
            std::uint64_t q = top / divisorHigh;
            std::uint64_t r = top - q * divisorHigh;
            while (q >= digit || q * divisorLow > (r << 32 | next)) {
                --q;
                r += divisorHigh;
                if (r >= digit)
                    break;
            }
            rest = (top << 32 | next) - q * divisor;
            return q;
        };
        std::uint64_t middle = 0;
        const std::uint64_t q1 = step(high, lowHigh, middle);
        const std::uint64_t q0 = step(middle, lowLow, remainder);
        return q1 << 32 | q0;
    }

    [[gnu::noinline]] static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract)
    {
        if (a.IsNaN() || b.IsNaN())
            return PropagateNaN(a, b);
        if (subtract)
            b = -b;
        if (a.IsInfinite() || b.IsInfinite()) {
            if (a.IsInfinite() && b.IsInfinite() && a.Negative() != b.Negative())
                return DefaultNaN();
            return a.IsInfinite() ? a : b;
        }
        if (a.IsZero() || b.IsZero()) {
            if (a.IsZero() && b.IsZero())
                return Zero(a.Negative() && b.Negative());
            return a.IsZero() ? b : a;
        }
        Unpacked x = Unpack(a), y = Unpack(b);
        if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
            const Unpacked t = x;
            x = y;
            y = t;
        }
        // y's significand aligned with x's, in 64-bit halves with the bits
        // shifted out below kept as one.
        const int distance = x.exponent - y.exponent;
        std::uint64_t high = 0, low = 0;
        if (distance == 0) {
            high = y.significand;
        } else if (distance < 64) {
            high = y.significand >> distance;
            low = y.significand << (64 - distance);
        } else if (distance < 128) {
            const int below = distance - 64;
            low = below == 0 ? y.significand
                             : (y.significand >> below) | ((y.significand << (64 - below)) != 0 ? 1 : 0);
        } else {
            low = 1;
        }
        if (x.negative == y.negative) {
            // x + y, its carry out of the top moved back into the fraction.
            const std::uint64_t sum = x.significand + high;
            const bool carry = sum < high;
            const Wide fraction = (Wide{sum} << 64) | low;
            if (!carry)
                return RoundPack(x.negative, x.exponent - 1, fraction);
            return RoundPack(x.negative, x.exponent, (Wide{1} << 127) | (fraction >> 1) | (low & 1));
        }
        if (high == x.significand && low == 0)
            return Zero(false);
        const std::uint64_t differenceLow = std::uint64_t{0} - low;
        const std::uint64_t differenceHigh = x.significand - high - (low != 0 ? 1 : 0);
        return RoundPack(x.negative, x.exponent - 1, (Wide{differenceHigh} << 64) | differenceLow);
    }
};

inline SoftExtended SquareRoot(SoftExtended a)
{
    using Wide = SoftExtended::Wide;
    if (a.IsNaN())
        return a.Quietened();
    if (a.IsZero())
        return a;
    if (a.Negative())
        return SoftExtended::DefaultNaN();
    if (a.IsInfinite())
        return a;
    const SoftExtended::Unpacked x = SoftExtended::Unpack(a);
    // sqrt(m 2^e) with an even exponent left: r = floor(sqrt(m')) has 64 bits.
    const bool odd = (x.exponent & 1) != 0;
    const std::uint64_t high = odd ? x.significand : x.significand >> 1, low = odd ? 0 : x.significand << 63;
    const Wide m = Wide{high} << 64 | low;
    const int half = (x.exponent - (odd ? 1 : 0)) / 2;
    // A double's square root is within 2^12 of r; one Newton step and a
    // correction by one give it exactly. The products and the quotient come
    // from the type's 64-bit helpers, which keep WebAssembly off the
    // runtime's 128-bit calls, as do m's halves and the guess from the high
    // one alone.
    const auto square = [](std::uint64_t v) {
        std::uint64_t h = 0, l = 0;
        SoftExtended::Multiply(v, v, h, l);
        return Wide{h} << 64 | l;
    };
    const double guess = __builtin_sqrt(static_cast<double>(high) * 0x1p64);
    std::uint64_t r = guess >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(guess);
    if (high < r) {
        // r has its top bit set (m is at least 2^126), and m / r fits 64 bits.
        std::uint64_t unused = 0;
        const std::uint64_t q = SoftExtended::DivideWide(high, low, r, unused);
        const std::uint64_t sum = r + q;
        r = sum >> 1 | (sum < r ? std::uint64_t{1} << 63 : 0);
    } else {
        const Wide newton = (Wide{r} + m / r) >> 1;
        r = newton > ~std::uint64_t{0} ? ~std::uint64_t{0} : static_cast<std::uint64_t>(newton);
    }
    while (square(r) > m)
        --r;
    while (r != ~std::uint64_t{0} && square(r + 1) <= m)
        ++r;
    const Wide remainder = m - square(r);
    // sqrt(m) - r exceeds a half exactly where the remainder exceeds r, and
    // is never a half.
    const std::uint64_t rest = remainder > r ? (std::uint64_t{1} << 63) | 1 : (remainder != 0 ? 1 : 0);
    // r has its top bit set, and the result is normal for every operand.
    SoftExtended result;
    if (SoftExtended::RoundNormal(0, half + SoftExtended::Bias, r, rest, result))
        return result;
    return SoftExtended::RoundPack(false, half - 1, (Wide{r} << 64) | rest);
}

constexpr std::int64_t SoftExtended::Truncate(int bits) const
{
    const std::uint64_t limit = std::uint64_t{1} << (bits - 1);  // the magnitude of the most negative
    const auto indefinite = static_cast<std::int64_t>(std::uint64_t{0} - limit);
    if (ExponentField() == MaxExponent)
        return indefinite;
    if (IsZero() || ExponentField() == 0)
        return 0;
    const Unpacked u = Unpack(*this);
    if (u.exponent < 0)
        return 0;
    if (u.exponent >= bits)
        return indefinite;
    const std::uint64_t whole = u.significand >> (63 - u.exponent);
    if (u.negative)
        return whole <= limit ? static_cast<std::int64_t>(std::uint64_t{0} - whole) : indefinite;
    return whole < limit ? static_cast<std::int64_t>(whole) : indefinite;
}
