// The operations the kernels are written against, on WebAssembly's SIMD128:
// four 32-bit lanes and two doubles, all in one vector type. Only the SIMD
// build's module has them: an engine without SIMD128 refuses a module with
// any of its instructions, so the scalar module must have none.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

#include "FrameBuffer.h"
#include "ProjectionConstants.h"

namespace sinecloud::simd128 {
namespace {

struct Ops {
    using Words = v128_t;
    static constexpr int Lanes = 4;

    static Words Load(const std::uint32_t* p) { return wasm_v128_load(p); }
    static Words Load(const std::int32_t* p) { return wasm_v128_load(p); }
    static void Store(std::uint32_t* p, Words v) { wasm_v128_store(p, v); }
    static Words LoadIndexed(const std::uint32_t* p, const std::uint32_t* at)
    {
        return wasm_u32x4_make(p[at[0]], p[at[1]], p[at[2]], p[at[3]]);
    }
    // One byte per lane, 0 or 1, to a lane mask.
    static Words LoadFlags(const unsigned char* p)
    {
        const v128_t lanes = wasm_u32x4_extend_low_u16x8(wasm_u16x8_extend_low_u8x16(wasm_v128_load32_zero(p)));
        return wasm_i32x4_gt(lanes, wasm_i32x4_splat(0));
    }
    static Words Splat32(std::uint32_t v) { return wasm_u32x4_splat(v); }
    static Words Splat8(std::uint8_t v) { return wasm_u8x16_splat(v); }

    static Words Add32(Words a, Words b) { return wasm_i32x4_add(a, b); }
    static Words Sub32(Words a, Words b) { return wasm_i32x4_sub(a, b); }
    static Words Mul(Words a, Words b) { return wasm_i16x8_mul(a, b); }
    template <int N> static Words Shl32(Words a) { return wasm_i32x4_shl(a, N); }
    template <int N> static Words Shr32(Words a) { return wasm_u32x4_shr(a, N); }
    template <int N> static Words Shr16(Words a) { return wasm_u16x8_shr(a, N); }
    static Words And(Words a, Words b) { return wasm_v128_and(a, b); }
    static Words Or(Words a, Words b) { return wasm_v128_or(a, b); }
    static Words Xor(Words a, Words b) { return wasm_v128_xor(a, b); }
    static Words Not(Words a) { return wasm_v128_not(a); }
    static Words CmpEq32(Words a, Words b) { return wasm_i32x4_eq(a, b); }
    static Words CmpGt32(Words a, Words b) { return wasm_i32x4_gt(a, b); }
    static Words Abs32(Words a) { return wasm_i32x4_abs(a); }
    static Words MinU32(Words a, Words b) { return wasm_u32x4_min(a, b); }
    // Bits of mask from a, the others from b.
    static Words Select(Words mask, Words a, Words b) { return wasm_v128_bitselect(a, b, mask); }
    static Words SubsU8(Words a, Words b) { return wasm_u8x16_sub_sat(a, b); }
    static Words AvgU8(Words a, Words b) { return wasm_u8x16_avgr(a, b); }
    static Words MinU8(Words a, Words b) { return wasm_u8x16_min(a, b); }
    static Words Add8(Words a, Words b) { return wasm_i8x16_add(a, b); }
    static Words Sub8(Words a, Words b) { return wasm_i8x16_sub(a, b); }
    static bool Any(Words mask) { return wasm_v128_any_true(mask); }
    static int Mask(Words mask) { return static_cast<int>(wasm_i32x4_bitmask(mask)); }
    template <int R> static Words Rotate(Words a)
    {
        return wasm_i32x4_shuffle(a, a, R % 4, (R + 1) % 4, (R + 2) % 4, (R + 3) % 4);
    }
    static Words ShiftInLast(Words before, Words current) { return wasm_i32x4_shuffle(before, current, 3, 4, 5, 6); }
    static Words ShiftInFirst(Words current, Words after) { return wasm_i32x4_shuffle(current, after, 1, 2, 3, 4); }
    static Words EvenWords(Words a, Words b) { return wasm_i32x4_shuffle(a, b, 0, 2, 4, 6); }
    static Words OddWords(Words a, Words b) { return wasm_i32x4_shuffle(a, b, 1, 3, 5, 7); }
    static bool MayBeNear(Words) { return true; }

    using Doubles = v128_t;
    using DoubleMask = v128_t;
    using DoubleInts = v128_t;
    static constexpr int DoubleLanes = 2;

    static Doubles SplatF64(double x) { return wasm_f64x2_splat(x); }
    static Doubles LoadFloats(const float* p) { return wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(p)); }
    static Doubles LoadF64(const double* p) { return wasm_v128_load(p); }
    static void StoreF64(double* p, Doubles v) { wasm_v128_store(p, v); }
    static DoubleMask LoadMask(const double* p) { return wasm_v128_load(p); }
    static void StoreMask(double* p, DoubleMask m) { wasm_v128_store(p, m); }
    static Doubles AddF64(Doubles a, Doubles b) { return wasm_f64x2_add(a, b); }
    static Doubles MulF64(Doubles a, Doubles b) { return wasm_f64x2_mul(a, b); }
    // a * b + c and c - a * b, in two steps: SIMD128 has no fused form.
    static Doubles MulAddF64(Doubles a, Doubles b, Doubles c) { return wasm_f64x2_add(wasm_f64x2_mul(a, b), c); }
    static Doubles NegMulAddF64(Doubles a, Doubles b, Doubles c) { return wasm_f64x2_sub(c, wasm_f64x2_mul(a, b)); }
    static Doubles DivF64(Doubles a, Doubles b) { return wasm_f64x2_div(a, b); }
    static DoubleMask AtMostOne(Doubles a) { return wasm_f64x2_le(wasm_f64x2_abs(a), wasm_f64x2_splat(1.0)); }
    static DoubleMask GreaterEqualF64(Doubles a, Doubles b) { return wasm_f64x2_ge(a, b); }
    static int MaskF64(DoubleMask a) { return static_cast<int>(wasm_i64x2_bitmask(a)); }
    // Not within the margin of an integer: the nearest integer is far.
    static DoubleMask FarFromInteger(Doubles v)
    {
        const Doubles distance = wasm_f64x2_abs(wasm_f64x2_sub(v, wasm_f64x2_nearest(v)));
        return wasm_f64x2_gt(distance, wasm_f64x2_splat(CertifyMargin));
    }
    static Doubles RoundToFloat(Doubles q) { return wasm_f64x2_promote_low_f32x4(wasm_f32x4_demote_f64x2_zero(q)); }
    // The low 29 bits of each significand, far from the float midpoint 2^28:
    // moved so that the margin about the midpoint becomes 0 to 2 margins.
    static DoubleMask FarFromFloatMidpoint(Doubles q)
    {
        const v128_t moved = wasm_v128_and(wasm_i64x2_add(q, wasm_i64x2_splat(MidpointMargin - (1 << 28))),
                                           wasm_i64x2_splat((1 << 29) - 1));
        return wasm_i64x2_gt(moved, wasm_i64x2_splat(2 * MidpointMargin));
    }
    // Truncated toward zero, into the low two lanes; saturated where there
    // is no result (such a point is never certified: its sums are small).
    static DoubleInts Truncate(Doubles v) { return wasm_i32x4_trunc_sat_f64x2_zero(v); }
    // The lanes whose row and column both lie inside the picture: as
    // unsigned values, negative ones lie above every bound.
    static DoubleInts InsideLanes(DoubleInts r, DoubleInts c)
    {
        const v128_t rowInside = wasm_i32x4_eq(wasm_u32x4_min(r, wasm_i32x4_splat(FrameHeight - 2)), r);
        const v128_t colInside = wasm_i32x4_eq(wasm_u32x4_min(c, wasm_i32x4_splat(FrameWidth - 2)), c);
        return wasm_v128_and(rowInside, colInside);
    }
    static void StoreLaneBytes(unsigned char* out, std::uint32_t bytes)
    {
        out[0] = static_cast<unsigned char>(bytes);
        out[1] = static_cast<unsigned char>(bytes >> 8);
    }
    static void StoreInts(std::int32_t* out, DoubleInts v) { wasm_v128_store64_lane(out, v, 0); }
};

}  // namespace
}  // namespace sinecloud::simd128
