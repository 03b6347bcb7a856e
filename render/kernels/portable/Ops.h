// The operations the kernels are written against, in plain C++: four 32-bit
// lanes as an array, and one double at a time. This is every set's Ops said
// plainly (the vector sets' Ops give the same results with their
// instructions), for targets without a vector set of their own.
#pragma once

#include <cmath>
#include <cstdint>

#include "sinecloud/BitCast.h"
#include "FrameBuffer.h"
#include "ProjectionConstants.h"

namespace sinecloud::portable {
namespace {

struct Ops {
    static constexpr int Lanes = 4;
    struct Words {
        std::uint32_t lane[Lanes];
    };

    template <class F>
    static Words EachLane(F f)
    {
        Words r;
        for (int l = 0; l < Lanes; ++l)
            r.lane[l] = f(l);
        return r;
    }
    static Words Load(const std::uint32_t* p)
    {
        return EachLane([&](int l) { return p[l]; });
    }
    static Words Load(const std::int32_t* p)
    {
        return EachLane([&](int l) { return static_cast<std::uint32_t>(p[l]); });
    }
    static void Store(std::uint32_t* p, Words v)
    {
        for (int l = 0; l < Lanes; ++l)
            p[l] = v.lane[l];
    }
    // Lane l from p[at[l]].
    static Words LoadIndexed(const std::uint32_t* p, const std::uint32_t* at)
    {
        return EachLane([&](int l) { return p[at[l]]; });
    }
    // One byte per lane, 0 or 1, to a lane mask: all ones where true.
    static Words LoadFlags(const unsigned char* p)
    {
        return EachLane([&](int l) { return p[l] != 0 ? ~0u : 0u; });
    }
    static Words Splat32(std::uint32_t v)
    {
        return EachLane([&](int) { return v; });
    }
    static Words Splat8(std::uint8_t v) { return Splat32(v * 0x01010101u); }

    // Wrapping 32-bit lanes.
    static Words Add32(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] + b.lane[l]; });
    }
    static Words Sub32(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] - b.lane[l]; });
    }
    // The low halves of the 16-bit lanes' products.
    static Words Mul(Words a, Words b)
    {
        return EachLane([&](int l) {
            const std::uint32_t low = (a.lane[l] & 0xFFFFu) * (b.lane[l] & 0xFFFFu) & 0xFFFFu;
            const std::uint32_t high = (a.lane[l] >> 16) * (b.lane[l] >> 16) << 16;
            return high | low;
        });
    }
    template <int N> static Words Shl32(Words a)
    {
        return EachLane([&](int l) { return a.lane[l] << N; });
    }
    template <int N> static Words Shr32(Words a)
    {
        return EachLane([&](int l) { return a.lane[l] >> N; });
    }
    // Each 16-bit half shifted on its own.
    template <int N> static Words Shr16(Words a)
    {
        return EachLane([&](int l) { return (a.lane[l] >> N) & ((0xFFFFu >> N) * 0x00010001u); });
    }
    static Words And(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] & b.lane[l]; });
    }
    static Words Or(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] | b.lane[l]; });
    }
    static Words Xor(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] ^ b.lane[l]; });
    }
    static Words Not(Words a)
    {
        return EachLane([&](int l) { return ~a.lane[l]; });
    }
    // Comparisons give all ones where true; CmpGt32 compares signed lanes.
    static Words CmpEq32(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] == b.lane[l] ? ~0u : 0u; });
    }
    static Words CmpGt32(Words a, Words b)
    {
        return EachLane([&](int l) {
            return static_cast<std::int32_t>(a.lane[l]) > static_cast<std::int32_t>(b.lane[l]) ? ~0u : 0u;
        });
    }
    // The magnitude of a signed lane, wrapping for the most negative.
    static Words Abs32(Words a)
    {
        return EachLane([&](int l) {
            const std::uint32_t sign = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.lane[l]) >> 31);
            return (a.lane[l] ^ sign) - sign;
        });
    }
    static Words MinU32(Words a, Words b)
    {
        return EachLane([&](int l) { return a.lane[l] < b.lane[l] ? a.lane[l] : b.lane[l]; });
    }
    // Bits of mask from a, the others from b.
    static Words Select(Words mask, Words a, Words b)
    {
        return EachLane([&](int l) { return (mask.lane[l] & a.lane[l]) | (~mask.lane[l] & b.lane[l]); });
    }
    // Bytes: subtraction saturating at 0, averages rounded up, minima, and
    // wrapping sums and differences, each a few word operations with no
    // carry or borrow between bytes.
    static constexpr std::uint32_t High = 0x80808080u, Low = 0x7F7F7F7Fu;
    static constexpr std::uint32_t ByteDifference(std::uint32_t x, std::uint32_t y)
    {
        return ((x | High) - (y & Low)) ^ ((x ^ ~y) & High);
    }
    // All ones in each byte of x below its byte of y: the borrow out of
    // the byte's top bit in x - y.
    static constexpr std::uint32_t BytesBelow(std::uint32_t x, std::uint32_t y)
    {
        const std::uint32_t borrow = ((~x & y) | (~(x ^ y) & ByteDifference(x, y))) & High;
        return (borrow >> 7) * 0xFFu;
    }
    static Words SubsU8(Words a, Words b)
    {
        return EachLane([&](int l) {
            const std::uint32_t x = a.lane[l], y = b.lane[l];
            return ByteDifference(x, y) & ~BytesBelow(x, y);
        });
    }
    static Words AvgU8(Words a, Words b)
    {
        // With no carry between bytes: (x | y) - ((x ^ y) >> 1) bytewise.
        return EachLane([&](int l) {
            const std::uint32_t x = a.lane[l], y = b.lane[l];
            return (x | y) - (((x ^ y) >> 1) & 0x7F7F7F7Fu);
        });
    }
    static Words MinU8(Words a, Words b)
    {
        return EachLane([&](int l) {
            const std::uint32_t x = a.lane[l], y = b.lane[l];
            return y ^ ((x ^ y) & BytesBelow(x, y));
        });
    }
    static Words Add8(Words a, Words b)
    {
        return EachLane([&](int l) {
            const std::uint32_t x = a.lane[l], y = b.lane[l];
            return ((x & Low) + (y & Low)) ^ ((x ^ y) & High);
        });
    }
    static Words Sub8(Words a, Words b)
    {
        return EachLane([&](int l) { return ByteDifference(a.lane[l], b.lane[l]); });
    }
    static bool Any(Words mask) { return (mask.lane[0] | mask.lane[1] | mask.lane[2] | mask.lane[3]) != 0; }
    // The lanes' top bits, lane 0 in bit 0.
    static int Mask(Words mask)
    {
        int bits = 0;
        for (int l = 0; l < Lanes; ++l)
            bits |= static_cast<int>(mask.lane[l] >> 31) << l;
        return bits;
    }
    // Lane l from lane l + R, cyclically.
    template <int R> static Words Rotate(Words a)
    {
        return EachLane([&](int l) { return a.lane[(l + R) % Lanes]; });
    }
    // The last lane of before, then the first three of current.
    static Words ShiftInLast(Words before, Words current)
    {
        return EachLane([&](int l) { return l == 0 ? before.lane[Lanes - 1] : current.lane[l - 1]; });
    }
    // The last three lanes of current, then the first of after.
    static Words ShiftInFirst(Words current, Words after)
    {
        return EachLane([&](int l) { return l == Lanes - 1 ? after.lane[0] : current.lane[l + 1]; });
    }
    // Lanes 0, 2, 4, 6 (or 1, 3, 5, 7) of a followed by b.
    static Words EvenWords(Words a, Words b)
    {
        return EachLane([&](int l) { return l < Lanes / 2 ? a.lane[2 * l] : b.lane[2 * l - Lanes]; });
    }
    static Words OddWords(Words a, Words b)
    {
        return EachLane([&](int l) { return l < Lanes / 2 ? a.lane[2 * l + 1] : b.lane[2 * l + 1 - Lanes]; });
    }
    // Whether two lanes' blocks may share a pixel, tested more cheaply than
    // the tap kernel's own test (where a set has such a test; it may say yes
    // wrongly, never no).
    static bool MayBeNear(Words) { return true; }

    // One double at a time; comparisons give a bool, truncations a signed
    // 32-bit integer.
    using Doubles = double;
    using DoubleMask = bool;
    using DoubleInts = std::int32_t;
    static constexpr int DoubleLanes = 1;

    static Doubles SplatF64(double x) { return x; }
    static Doubles LoadFloats(const float* p) { return *p; }
    static Doubles LoadF64(const double* p) { return *p; }
    static void StoreF64(double* p, Doubles v) { *p = v; }
    static DoubleMask LoadMask(const double* p) { return *p != 0; }
    static void StoreMask(double* p, DoubleMask m) { *p = m ? 1 : 0; }
    static Doubles AddF64(Doubles a, Doubles b) { return a + b; }
    static Doubles MulF64(Doubles a, Doubles b) { return a * b; }
    // a * b + c and c - a * b, each operation rounded (the build never
    // contracts them).
    static Doubles MulAddF64(Doubles a, Doubles b, Doubles c) { return a * b + c; }
    static Doubles NegMulAddF64(Doubles a, Doubles b, Doubles c) { return c - a * b; }
    static Doubles DivF64(Doubles a, Doubles b) { return a / b; }
    static DoubleMask And(DoubleMask a, DoubleMask b) { return a && b; }
    static DoubleMask AtMostOne(Doubles a) { return std::fabs(a) <= 1.0; }
    static DoubleMask GreaterEqualF64(Doubles a, Doubles b) { return a >= b; }
    static int MaskF64(DoubleMask a) { return a ? 1 : 0; }
    // Not within the margin of an integer; the truncation needs |v| < 2^31,
    // and a value beyond, or NaN, is not certain.
    static DoubleMask FarFromInteger(Doubles v)
    {
        if (!(std::fabs(v) < 0x1p31))
            return false;
        const double distance = std::fabs(v - static_cast<double>(static_cast<std::int32_t>(v)));
        return distance > CertifyMargin && distance < 1 - CertifyMargin;
    }
    static Doubles RoundToFloat(Doubles q) { return static_cast<double>(static_cast<float>(q)); }
    // The low 29 bits of the quotient's significand far from the float
    // midpoint 2^28, moved so that the margin about it becomes 0 to 2 margins.
    static DoubleMask FarFromFloatMidpoint(Doubles q)
    {
        const auto low = static_cast<std::uint32_t>(BitCast<std::uint64_t>(q));
        const std::uint32_t moved = (low + (MidpointMargin - (1u << 28))) & ((1u << 29) - 1);
        return moved > 2 * MidpointMargin;
    }
    // Truncated toward zero; the most negative integer where there is no
    // result (NaN, or beyond the range), as SSE2's conversion gives.
    static DoubleInts Truncate(Doubles v)
    {
        return std::fabs(v) < 0x1p31 ? static_cast<std::int32_t>(v) : INT32_MIN;
    }
    // All ones where the row and the column both lie inside the picture.
    static DoubleInts InsideLanes(DoubleInts r, DoubleInts c)
    {
        return r >= 0 && r <= FrameHeight - 2 && c >= 0 && c <= FrameWidth - 2 ? -1 : 0;
    }
    // The truncations' own operations, wrapping as the lanes do.
    static DoubleInts Add32(DoubleInts a, DoubleInts b)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    template <int N> static DoubleInts Shl32(DoubleInts a)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << N);
    }
    static DoubleInts And(DoubleInts a, DoubleInts b) { return a & b; }
    static int Mask(DoubleInts mask) { return mask < 0 ? 1 : 0; }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes) { *out = static_cast<unsigned char>(bytes); }
    static void StoreInts(std::int32_t* out, DoubleInts v) { *out = v; }
};

}  // namespace
}  // namespace sinecloud::portable
