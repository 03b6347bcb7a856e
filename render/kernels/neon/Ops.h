// The operations the kernels are written against, on ARM64's NEON (every
// ARM64 processor has it): four 32-bit lanes and two doubles.
#pragma once

#include <arm_neon.h>

#include <cstdint>
#include <cstring>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"

namespace sinecloud::neon {
namespace {

struct Ops {
    using Words = uint32x4_t;
    static constexpr int Lanes = 4;

    static Words Load(const std::uint32_t* p) { return vld1q_u32(p); }
    static Words Load(const std::int32_t* p) { return vreinterpretq_u32_s32(vld1q_s32(p)); }
    static void Store(std::uint32_t* p, Words v) { vst1q_u32(p, v); }
    static Words LoadIndexed(const std::uint32_t* p, const std::uint32_t* at)
    {
        const std::uint32_t words[4] = {p[at[0]], p[at[1]], p[at[2]], p[at[3]]};
        return vld1q_u32(words);
    }
    // One byte per lane, 0 or 1, to a lane mask.
    static Words LoadFlags(const unsigned char* p)
    {
        std::uint32_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const uint16x8_t shorts = vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(bytes)));
        const uint32x4_t lanes = vmovl_u16(vget_low_u16(shorts));
        return vtstq_u32(lanes, lanes);
    }
    static Words Splat32(std::uint32_t v) { return vdupq_n_u32(v); }
    static Words Splat8(std::uint8_t v) { return vreinterpretq_u32_u8(vdupq_n_u8(v)); }

    static Words Add32(Words a, Words b) { return vaddq_u32(a, b); }
    static Words Sub32(Words a, Words b) { return vsubq_u32(a, b); }
    static Words Mul(Words a, Words b)
    {
        return vreinterpretq_u32_u16(vmulq_u16(vreinterpretq_u16_u32(a), vreinterpretq_u16_u32(b)));
    }
    template <int N> static Words Shl32(Words a) { return vshlq_n_u32(a, N); }
    template <int N> static Words Shr32(Words a) { return vshrq_n_u32(a, N); }
    template <int N> static Words Shr16(Words a) { return vreinterpretq_u32_u16(vshrq_n_u16(vreinterpretq_u16_u32(a), N)); }
    static Words And(Words a, Words b) { return vandq_u32(a, b); }
    static Words Or(Words a, Words b) { return vorrq_u32(a, b); }
    static Words Xor(Words a, Words b) { return veorq_u32(a, b); }
    static Words Not(Words a) { return vmvnq_u32(a); }
    static Words CmpEq32(Words a, Words b) { return vceqq_u32(a, b); }
    static Words CmpGt32(Words a, Words b) { return vcgtq_s32(vreinterpretq_s32_u32(a), vreinterpretq_s32_u32(b)); }
    static Words Abs32(Words a) { return vreinterpretq_u32_s32(vabsq_s32(vreinterpretq_s32_u32(a))); }
    static Words MinU32(Words a, Words b) { return vminq_u32(a, b); }
    // Bits of mask from a, the others from b.
    static Words Select(Words mask, Words a, Words b) { return vbslq_u32(mask, a, b); }
    static Words SubsU8(Words a, Words b) { return Bytes(vqsubq_u8(AsBytes(a), AsBytes(b))); }
    static Words AvgU8(Words a, Words b) { return Bytes(vrhaddq_u8(AsBytes(a), AsBytes(b))); }
    static Words MinU8(Words a, Words b) { return Bytes(vminq_u8(AsBytes(a), AsBytes(b))); }
    static Words Add8(Words a, Words b) { return Bytes(vaddq_u8(AsBytes(a), AsBytes(b))); }
    static Words Sub8(Words a, Words b) { return Bytes(vsubq_u8(AsBytes(a), AsBytes(b))); }
    static bool Any(Words mask) { return vmaxvq_u32(mask) != 0; }
    // The lanes' top bits, lane 0 in bit 0.
    static int Mask(Words mask)
    {
        const std::uint32_t bits[4] = {1, 2, 4, 8};
        const uint32x4_t spread = vreinterpretq_u32_s32(vshrq_n_s32(vreinterpretq_s32_u32(mask), 31));
        return static_cast<int>(vaddvq_u32(vandq_u32(spread, vld1q_u32(bits))));
    }
    template <int R> static Words Rotate(Words a) { return vextq_u32(a, a, R); }
    static Words ShiftInLast(Words before, Words current) { return vextq_u32(before, current, 3); }
    static Words ShiftInFirst(Words current, Words after) { return vextq_u32(current, after, 1); }
    static Words EvenWords(Words a, Words b) { return vuzp1q_u32(a, b); }
    static Words OddWords(Words a, Words b) { return vuzp2q_u32(a, b); }
    static bool MayBeNear(Words) { return true; }

    static uint8x16_t AsBytes(Words a) { return vreinterpretq_u8_u32(a); }
    static Words Bytes(uint8x16_t a) { return vreinterpretq_u32_u8(a); }

    using Doubles = float64x2_t;
    using DoubleMask = uint64x2_t;
    using DoubleInts = uint32x4_t;
    static constexpr int DoubleLanes = 2;

    static Doubles SplatF64(double x) { return vdupq_n_f64(x); }
    static Doubles LoadFloats(const float* p) { return vcvt_f64_f32(vld1_f32(p)); }
    static Doubles LoadF64(const double* p) { return vld1q_f64(p); }
    static void StoreF64(double* p, Doubles v) { vst1q_f64(p, v); }
    static DoubleMask LoadMask(const double* p) { return vreinterpretq_u64_f64(vld1q_f64(p)); }
    static void StoreMask(double* p, DoubleMask m) { vst1q_f64(p, vreinterpretq_f64_u64(m)); }
    static Doubles AddF64(Doubles a, Doubles b) { return vaddq_f64(a, b); }
    static Doubles MulF64(Doubles a, Doubles b) { return vmulq_f64(a, b); }
    // a * b + c and c - a * b, each rounded once.
    static Doubles MulAddF64(Doubles a, Doubles b, Doubles c) { return vfmaq_f64(c, a, b); }
    static Doubles NegMulAddF64(Doubles a, Doubles b, Doubles c) { return vfmsq_f64(c, a, b); }
    static Doubles DivF64(Doubles a, Doubles b) { return vdivq_f64(a, b); }
    static DoubleMask And(DoubleMask a, DoubleMask b) { return vandq_u64(a, b); }
    static DoubleMask AtMostOne(Doubles a) { return vcleq_f64(vabsq_f64(a), vdupq_n_f64(1.0)); }
    static DoubleMask GreaterEqualF64(Doubles a, Doubles b) { return vcgeq_f64(a, b); }
    static int MaskF64(DoubleMask a)
    {
        return static_cast<int>((vgetq_lane_u64(a, 0) & 1) | (vgetq_lane_u64(a, 1) & 1) << 1);
    }
    // Not within the margin of an integer: the nearest integer is far.
    static DoubleMask FarFromInteger(Doubles v)
    {
        const Doubles distance = vabsq_f64(vsubq_f64(v, vrndnq_f64(v)));
        return vcgtq_f64(distance, vdupq_n_f64(CertifyMargin));
    }
    static Doubles RoundToFloat(Doubles q) { return vcvt_f64_f32(vcvt_f32_f64(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static DoubleMask FarFromFloatMidpoint(Doubles q)
    {
        const uint64x2_t moved = vandq_u64(vaddq_u64(vreinterpretq_u64_f64(q), vdupq_n_u64(MidpointMargin - (1 << 28))),
                                           vdupq_n_u64((1 << 29) - 1));
        return vcgtq_u64(moved, vdupq_n_u64(2 * MidpointMargin));
    }
    // Truncated toward zero, into the low two lanes; saturated where there
    // is no result (such a point is never certified: its sums are small).
    static DoubleInts Truncate(Doubles v)
    {
        const int32x2_t low = vqmovn_s64(vcvtq_s64_f64(v));
        return vreinterpretq_u32_s32(vcombine_s32(low, vdup_n_s32(0)));
    }
    // The lanes whose row and column both lie inside the picture: as
    // unsigned values, negative ones lie above every bound.
    static DoubleInts InsideLanes(DoubleInts r, DoubleInts c)
    {
        const uint32x4_t rowInside = vceqq_u32(vminq_u32(r, vdupq_n_u32(FrameHeight - 2)), r);
        const uint32x4_t colInside = vceqq_u32(vminq_u32(c, vdupq_n_u32(FrameWidth - 2)), c);
        return vandq_u32(rowInside, colInside);
    }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        out[0] = static_cast<unsigned char>(bytes);
        out[1] = static_cast<unsigned char>(bytes >> 8);
    }
    static void StoreInts(std::int32_t* out, DoubleInts v) { vst1_s32(out, vreinterpret_s32_u32(vget_low_u32(v))); }
};

}  // namespace
}  // namespace sinecloud::neon
