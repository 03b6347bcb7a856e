// The kernel set on AVX2 and FMA, eight pixels or points per step, four
// doubles in the projection, for processors that have them. Like
// everything in this folder it is compiled for AVX2; the objects must
// define no shared inline function, which a test checks.
#include <limits>
#include <utility>

#include "Attractor.h"
#include "Kernels.h"
#include "PlotTap.h"
#include "TapPatterns.h"
#include "WordOps.h"
#include "avx2/Ops.h"
#include "sinecloud/Rotation.h"

namespace sinecloud::avx2 {
namespace {
#include "TrailKernel.inc"
#include "ProjectionKernel.inc"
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
}  // namespace sinecloud::avx2

extern const KernelSet Avx2Set{KernelChoice::Avx2,
                               "avx2",
                               sinecloud::avx2::Ops::Lanes,
                               sinecloud::avx2::TrailPasses,
                               sinecloud::avx2::ProjectBatch,
                               sinecloud::avx2::BlendTapGroups<sinecloud::avx2::TapBlocks>};
