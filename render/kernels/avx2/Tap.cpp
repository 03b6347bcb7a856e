// The tap kernel on AVX2, eight points per group. Like everything in this
// folder it is compiled for AVX2; the objects must define no shared inline
// function, which a test checks.
#include <immintrin.h>

#include <array>
#include <bit>
#include <utility>

#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"

namespace {

struct Avx2Lanes {
    using Type = __m256i;
    static constexpr int Lanes = 8;
    static Type Load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint32_t* p, Type v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    // Each tap's pixel indices and words move between the vector and the
    // scalar loads and stores. On x86_64 they leave the vector two at a
    // time through 64-bit registers, which costs fewer loads than storing
    // the vector and reading it back word by word. The 32-bit build takes
    // each word out alone (pextrd), which measured a twentieth faster there
    // than the round trip through memory; its stores take the indices
    // stored, at, as the x86_64 ones do.
#if defined(__x86_64__)
    static std::array<std::uint64_t, 4> PairsOf(Type v)
    {
        const __m128i low = _mm256_castsi256_si128(v);
        const __m128i high = _mm256_extracti128_si256(v, 1);
        return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)), static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)),
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)), static_cast<std::uint64_t>(_mm_extract_epi64(high, 1))};
    }
    static std::uint32_t Word(const std::array<std::uint64_t, 4>& pairs, int lane)
    {
        return static_cast<std::uint32_t>(pairs[lane / 2] >> (32 * (lane % 2)));
    }
#else
    struct Halves {
        __m128i low, high;
    };
    static Halves HalvesOf(Type v) { return {_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)}; }
    template <int Lane>
    static std::uint32_t Word(const Halves& v)
    {
        return static_cast<std::uint32_t>(_mm_extract_epi32(Lane < 4 ? v.low : v.high, Lane % 4));
    }
#endif
    static Type LoadWords(const std::uint32_t* pixels, Type indices, const std::uint32_t*)
    {
#if defined(__x86_64__)
        const auto index = PairsOf(indices);
        const auto word = [&](int lane) { return static_cast<int>(pixels[Word(index, lane)]); };
        return _mm256_setr_epi32(word(0), word(1), word(2), word(3), word(4), word(5), word(6), word(7));
#else
        const Halves index = HalvesOf(indices);
        return [&]<int... L>(std::integer_sequence<int, L...>) {
            return _mm256_setr_epi32(static_cast<int>(pixels[Word<L>(index)])...);
        }(std::make_integer_sequence<int, 8>());
#endif
    }
    static void StoreWords(std::uint32_t* pixels, const std::uint32_t* at, Type words)
    {
#if defined(__x86_64__)
        const auto pairs = PairsOf(words);
        for (int lane = 0; lane < 8; ++lane)
            pixels[at[lane]] = Word(pairs, lane);
#else
        const Halves word = HalvesOf(words);
        [&]<int... L>(std::integer_sequence<int, L...>) {
            ((pixels[at[L]] = Word<L>(word)), ...);
        }(std::make_integer_sequence<int, 8>());
#endif
    }
    // One byte per point, 0 or 1, to a lane mask.
    static Type LoadFlags(const unsigned char* p)
    {
        return _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                  _mm256_setzero_si256());
    }
    static Type Splat32(int v) { return _mm256_set1_epi32(v); }
    static Type Splat8(char v) { return _mm256_set1_epi8(v); }
    static Type Add32(Type a, Type b) { return _mm256_add_epi32(a, b); }
    static Type Sub32(Type a, Type b) { return _mm256_sub_epi32(a, b); }
    // The products of a shade and a colour index fit 16 bits here.
    static Type Mul(Type a, Type b) { return _mm256_mullo_epi16(a, b); }
    template <int N> static Type Shl32(Type a) { return _mm256_slli_epi32(a, N); }
    template <int N> static Type Shr32(Type a) { return _mm256_srli_epi32(a, N); }
    static Type Shr16By3(Type a) { return _mm256_srli_epi16(a, 3); }
    static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
    static Type Or(Type a, Type b) { return _mm256_or_si256(a, b); }
    static Type Xor(Type a, Type b) { return _mm256_xor_si256(a, b); }
    static Type CmpEq32(Type a, Type b) { return _mm256_cmpeq_epi32(a, b); }
    static Type CmpGt32(Type a, Type b) { return _mm256_cmpgt_epi32(a, b); }
    // Lanes of mask from a, the others from b.
    static Type Select(Type mask, Type a, Type b) { return _mm256_blendv_epi8(b, a, mask); }
    static Type SubsU8(Type a, Type b) { return _mm256_subs_epu8(a, b); }
    static Type AvgU8(Type a, Type b) { return _mm256_avg_epu8(a, b); }
    static Type MinU8(Type a, Type b) { return _mm256_min_epu8(a, b); }
    static Type Add8(Type a, Type b) { return _mm256_add_epi8(a, b); }
    static Type Sub8(Type a, Type b) { return _mm256_sub_epi8(a, b); }
    static bool Any(Type mask) { return !_mm256_testz_si256(mask, mask); }
    static int Mask(Type mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
    static Type Abs32(Type a) { return _mm256_abs_epi32(a); }
    static Type MinU32(Type a, Type b) { return _mm256_min_epu32(a, b); }
    // Lanes moved down by R, cyclically.
    template <int R> static Type Rotate(Type a)
    {
        return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(R % 8, (R + 1) % 8, (R + 2) % 8, (R + 3) % 8,
                                                                (R + 4) % 8, (R + 5) % 8, (R + 6) % 8, (R + 7) % 8));
    }
};

#include "TapKernel.inc"

}  // namespace

int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    return BlendTapGroups<Avx2Lanes>(batch, first, k, count, colour, pixels);
}
