// The tap kernel on SSE2, four points per group.
#include <emmintrin.h>

#include <bit>
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"

namespace {

struct Sse2Lanes {
    using Type = __m128i;
    static constexpr int Lanes = 4;
    static Type Load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint32_t* p, Type v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    // One byte per point, 0 or 1, to a lane mask.
    static Type LoadFlags(const unsigned char* p)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24));
        return _mm_cmpgt_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), zero);
    }
    static Type Splat32(int v) { return _mm_set1_epi32(v); }
    static Type Splat8(char v) { return _mm_set1_epi8(v); }
    static Type Add32(Type a, Type b) { return _mm_add_epi32(a, b); }
    static Type Sub32(Type a, Type b) { return _mm_sub_epi32(a, b); }
    // The products of a shade and a colour index fit 16 bits here.
    static Type Mul(Type a, Type b) { return _mm_mullo_epi16(a, b); }
    template <int N> static Type Shl32(Type a) { return _mm_slli_epi32(a, N); }
    template <int N> static Type Shr32(Type a) { return _mm_srli_epi32(a, N); }
    static Type Shr16By3(Type a) { return _mm_srli_epi16(a, 3); }
    static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
    static Type Or(Type a, Type b) { return _mm_or_si128(a, b); }
    static Type Xor(Type a, Type b) { return _mm_xor_si128(a, b); }
    static Type CmpEq32(Type a, Type b) { return _mm_cmpeq_epi32(a, b); }
    static Type CmpGt32(Type a, Type b) { return _mm_cmpgt_epi32(a, b); }
    static Type Abs32(Type a)
    {
        const __m128i sign = _mm_srai_epi32(a, 31);
        return _mm_sub_epi32(_mm_xor_si128(a, sign), sign);
    }
    // SSE2 compares signed only: flipping the sign bits orders unsigned words.
    static Type MinU32(Type a, Type b)
    {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        return Select(_mm_cmpgt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip)), b, a);
    }
    // Lanes of mask from a, the others from b.
    static Type Select(Type mask, Type a, Type b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    static Type SubsU8(Type a, Type b) { return _mm_subs_epu8(a, b); }
    static Type AvgU8(Type a, Type b) { return _mm_avg_epu8(a, b); }
    static Type MinU8(Type a, Type b) { return _mm_min_epu8(a, b); }
    static Type Add8(Type a, Type b) { return _mm_add_epi8(a, b); }
    static Type Sub8(Type a, Type b) { return _mm_sub_epi8(a, b); }
    static bool Any(Type mask) { return _mm_movemask_epi8(mask) != 0; }
    static int Mask(Type mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
    // Lanes moved down by R, cyclically.
    template <int R> static Type Rotate(Type a)
    {
        static_assert(R == 1 || R == 2, "four lanes pair up by rotations of one and two");
        if constexpr (R == 1)
            return _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 3, 2, 1));
        else
            return _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2));
    }
};

#include "TapKernel.inc"

// The taps' pixels word by word. The pixel indices and the blended words go
// through memory, where the scalar loads and stores read them, which costs
// the vector ports nothing. (Reading each point's 2 x 2 block whole, as two
// 8-byte rows, is slower with SSE2's narrower vectors.)
struct TapWords {
    struct Scratch {
        alignas(16) std::uint32_t at[3][4];
        alignas(16) std::uint32_t word[3][4];
    };
    static inline Scratch scratch{};
    struct Group {
        __m128i read[3];
    };

    static Group Read(const std::uint32_t* pixels, const std::int32_t*, __m128i base, int pattern)
    {
        Group group;
        for (int tap = 0; tap < 3; ++tap) {
            Sse2Lanes::Store(scratch.at[tap], _mm_add_epi32(base, Sse2Lanes::Load(tapPatterns.offset[tap] + pattern)));
            const std::uint32_t* at = scratch.at[tap];
            group.read[tap] = _mm_setr_epi32(static_cast<int>(pixels[at[0]]), static_cast<int>(pixels[at[1]]),
                                             static_cast<int>(pixels[at[2]]), static_cast<int>(pixels[at[3]]));
        }
        return group;
    }

    // Tap by tap, so that a pixel two taps of a point share ends with the later result.
    static void Write(std::uint32_t* pixels, const Group&, __m128i word1, __m128i word2, __m128i word3, int visible)
    {
        Sse2Lanes::Store(scratch.word[0], word1);
        Sse2Lanes::Store(scratch.word[1], word2);
        Sse2Lanes::Store(scratch.word[2], word3);
        if (visible == 15) {
            for (int tap = 0; tap < 3; ++tap)
                for (int lane = 0; lane < 4; ++lane)
                    pixels[scratch.at[tap][lane]] = scratch.word[tap][lane];
            return;
        }
        for (int tap = 0; tap < 3; ++tap)
            for (int lane = 0; lane < 4; ++lane)
                if (visible >> lane & 1)
                    pixels[scratch.at[tap][lane]] = scratch.word[tap][lane];
    }
};

}  // namespace

int BlendTapGroupsSse2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    return BlendTapGroups<Sse2Lanes, TapWords>(batch, first, k, count, colour, pixels);
}
