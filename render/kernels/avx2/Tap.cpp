// The tap kernel on AVX2, eight points per group. Like everything in this
// folder it is compiled for AVX2; the objects must define no shared inline
// function, which a test checks.
#include <immintrin.h>

#include <bit>
#include <limits>
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"

namespace {

// The byte shuffles of Avx2Lanes::MayBeNear: the low 16 bits of each 32-bit
// lane to the low eight bytes of its half, and the 16-bit lanes of each half
// rotated, the low half by one or three, the high half by two or four.
struct NearShuffles {
    alignas(32) char lowHalves[32];
    alignas(32) char byOneAndTwo[32];
    alignas(32) char byThreeAndFour[32];
};

constexpr NearShuffles MakeNearShuffles()
{
    NearShuffles shuffles{};
    for (int half = 0; half < 2; ++half)
        for (int byte = 0; byte < 16; ++byte) {
            const int at = 16 * half + byte;
            shuffles.lowHalves[at] = static_cast<char>(byte < 8 ? 4 * (byte / 2) + byte % 2 : -1);
            const auto rotated = [&](int r) { return static_cast<char>(2 * ((byte / 2 + r) % 8) + byte % 2); };
            shuffles.byOneAndTwo[at] = rotated(1 + half);
            shuffles.byThreeAndFour[at] = rotated(3 + half);
        }
    return shuffles;
}

constexpr NearShuffles nearShuffles = MakeNearShuffles();

struct Avx2Lanes {
    using Type = __m256i;
    static constexpr int Lanes = 8;
    static Type Load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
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
    // Whether two lanes' blocks may share a pixel: Nearness on the low 16
    // bits of the bases, which keep every distance of blocks that may (at
    // most 321), so that it never says no wrongly; two rotations to a
    // vector of 16-bit lanes, the halves holding the same eight bases. A
    // rare yes for bases 2^16 apart only costs the exact test.
    static bool MayBeNear(Type b)
    {
        const Type halves = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, Shuffle(nearShuffles.lowHalves)), 0x88);
        const auto nearness = [&](const char* rotation) {
            const Type distance = _mm256_abs_epi16(_mm256_sub_epi16(halves, _mm256_shuffle_epi8(halves, Shuffle(rotation))));
            return _mm256_min_epu16(_mm256_add_epi16(distance, _mm256_set1_epi16(1)),
                                    _mm256_sub_epi16(distance, _mm256_set1_epi16(FrameWidth - 1)));
        };
        const Type nearest = _mm256_min_epu16(nearness(nearShuffles.byOneAndTwo), nearness(nearShuffles.byThreeAndFour));
        const Type near = _mm256_cmpeq_epi16(_mm256_subs_epu16(nearest, _mm256_set1_epi16(2)), _mm256_setzero_si256());
        return !_mm256_testz_si256(near, near);
    }
    static Type Shuffle(const char* control) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(control)); }
    // Lanes moved down by R, cyclically.
    template <int R> static Type Rotate(Type a)
    {
        return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(R % 8, (R + 1) % 8, (R + 2) % 8, (R + 3) % 8,
                                                                (R + 4) % 8, (R + 5) % 8, (R + 6) % 8, (R + 7) % 8));
    }
};

#include "TapKernel.inc"

// For each pattern entry e, the block whose two points are e and e + 4:
// which pixel of the block each tap reads (in the first three words of each
// half), and for each pixel of the block the last tap on it, or the sign
// bit where no tap is, which keeps the word read.
struct BlockTables {
    alignas(32) std::int32_t tapPixel[TapPatternSpan - 4][8];
    alignas(32) std::int32_t lastTap[TapPatternSpan - 4][8];
};

constexpr BlockTables MakeBlockTables()
{
    BlockTables tables{};
    for (int e = 0; e < TapPatternSpan - 4; ++e)
        for (int half = 0; half < 2; ++half) {
            const int pattern = (e + 4 * half) % TapPatterns;
            constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
            std::int32_t last[4] = {none, none, none, none};
            for (int tap = 0; tap < 3; ++tap) {
                const std::int32_t offset = tapPatterns.offset[tap][pattern];
                const int pixel = offset % FrameWidth + 2 * (offset / FrameWidth);
                tables.tapPixel[e][4 * half + tap] = pixel;
                last[pixel] = tap;
            }
            for (int pixel = 0; pixel < 4; ++pixel)
                tables.lastTap[e][4 * half + pixel] = last[pixel];
        }
    return tables;
}

constexpr BlockTables blockTables = MakeBlockTables();

// The taps' pixels as each point's 2 x 2 block, read and written whole as
// two 8-byte rows straight from and to the vector registers: the pixel
// indices are the bases in memory, and no word passes through the general
// registers, which is faster than tap by tap. A group's
// blocks lie in four vectors, block s holding point s in its low half and
// point s + 4 in its high half, so that one in-lane shuffle and a 4 x 4
// transpose in each half take the taps' words to a vector per tap in point
// order, and the same back. The blocks of a group are disjoint, so a whole
// block's write changes no pixel but the point's own.
struct TapBlocks {
    struct Group {
        __m256i read[3];
        __m256i block[4];
        const std::uint32_t* base;
        int pattern;
    };

    static __m128i ReadBlock(const std::uint32_t* pixels, std::uint32_t base)
    {
        const __m128 row = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + base)));
        return _mm_castps_si128(_mm_loadh_pi(row, reinterpret_cast<const __m64*>(pixels + base + FrameWidth)));
    }
    static void WriteBlock(std::uint32_t* pixels, std::uint32_t base, __m128i block)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(pixels + base), _mm_castsi128_ps(block));
        _mm_storeh_pi(reinterpret_cast<__m64*>(pixels + base + FrameWidth), _mm_castsi128_ps(block));
    }
    // The 4 x 4 transposes of each half: lane 4h + w of the result s is
    // lane 4h + s of the argument w.
    struct Four {
        __m256i v[4];
    };
    static Four Transpose(__m256i a, __m256i b, __m256i c, __m256i d)
    {
        const __m256i ab0 = _mm256_unpacklo_epi32(a, b), cd0 = _mm256_unpacklo_epi32(c, d);
        const __m256i ab1 = _mm256_unpackhi_epi32(a, b), cd1 = _mm256_unpackhi_epi32(c, d);
        return {{_mm256_unpacklo_epi64(ab0, cd0), _mm256_unpackhi_epi64(ab0, cd0), _mm256_unpacklo_epi64(ab1, cd1),
                 _mm256_unpackhi_epi64(ab1, cd1)}};
    }
    static __m256 Table(const std::int32_t* row) { return _mm256_load_ps(reinterpret_cast<const float*>(row)); }

    static Group Read(const std::uint32_t* pixels, const std::int32_t* bases, __m256i, int pattern)
    {
        Group group;
        group.base = reinterpret_cast<const std::uint32_t*>(bases);
        group.pattern = pattern;
        __m256i taps[4];
        for (int s = 0; s < 4; ++s) {
            group.block[s] = _mm256_inserti128_si256(_mm256_castsi128_si256(ReadBlock(pixels, group.base[s])),
                                                     ReadBlock(pixels, group.base[s + 4]), 1);
            taps[s] = _mm256_castps_si256(_mm256_permutevar_ps(_mm256_castsi256_ps(group.block[s]),
                                                               _mm256_castps_si256(Table(blockTables.tapPixel[pattern + s]))));
        }
        const Four read = Transpose(taps[0], taps[1], taps[2], taps[3]);
        for (int tap = 0; tap < 3; ++tap)
            group.read[tap] = read.v[tap];
        return group;
    }

    static void Write(std::uint32_t* pixels, const Group& group, __m256i word1, __m256i word2, __m256i word3, int visible)
    {
        const Four perPoint = Transpose(word1, word2, word3, word3);
        for (int s = 0; s < 4; ++s) {
            const __m256 last = Table(blockTables.lastTap[group.pattern + s]);
            const __m256 chosen = _mm256_permutevar_ps(_mm256_castsi256_ps(perPoint.v[s]), _mm256_castps_si256(last));
            const __m256i block = _mm256_castps_si256(_mm256_blendv_ps(chosen, _mm256_castsi256_ps(group.block[s]), last));
            if (visible >> s & 1)
                WriteBlock(pixels, group.base[s], _mm256_castsi256_si128(block));
            if (visible >> (s + 4) & 1)
                WriteBlock(pixels, group.base[s + 4], _mm256_extracti128_si256(block, 1));
        }
    }
};

}  // namespace

int BlendTapGroupsAvx2(const CertifiedBatch& batch, int first, int k, int count, const std::int32_t* colour,
                       std::uint32_t* pixels)
{
    return BlendTapGroups<Avx2Lanes, TapBlocks>(batch, first, k, count, colour, pixels);
}
