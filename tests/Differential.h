// Shared by the differential tests: pictures to start from, and the word
// by word comparison of the fast forms with the straightforward ones.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "CoreFixture.h"
#include "Kernels.h"

using DifferentialTest = CoreTest;

// Every kernel set this build has and the processor runs.
inline std::span<const KernelSet* const> KernelSets() { return AvailableKernelSets(); }

inline std::vector<std::uint32_t> Snapshot() { return {frameBuffer, frameBuffer + FramePixels}; }

inline void Restore(const std::vector<std::uint32_t>& words) { std::copy(words.begin(), words.end(), frameBuffer); }

// Runs kernel(picture) with picture the words frameBuffer pointed at and
// frameBuffer pointed at a decoy meanwhile, and returns what it returns: a
// kernel that reads or writes frameBuffer in place of the words it is given
// draws a different picture, and a write to the decoy fails here too.
template <class Kernel>
auto OnPictureElsewhere(Kernel kernel)
{
    constexpr std::uint32_t DecoyWord = 0x5EC0DE5Eu;
    static std::vector<std::uint32_t> decoy(FramePixels);
    std::fill(decoy.begin(), decoy.end(), DecoyWord);
    std::uint32_t* const picture = frameBuffer;
    frameBuffer = decoy.data();
    const auto result = kernel(picture);
    frameBuffer = picture;
    EXPECT_EQ(std::count(decoy.begin(), decoy.end(), DecoyWord), FramePixels) << "a kernel wrote frameBuffer";
    return result;
}

// The index of the first differing word, or -1.
inline int FirstDifference(const std::vector<std::uint32_t>& expected)
{
    for (int i = 0; i < FramePixels; ++i)
        if (frameBuffer[i] != expected[i])
            return i;
    return -1;
}

inline void FillRandom(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<std::uint32_t> any;
    for (int i = 0; i < FramePixels; ++i) {
        std::uint32_t word = any(random);
        if (kind == 1)
            word |= 0xF0F0F0F0u;  // bytes of 240 and more: carries everywhere
        if (kind == 2)
            word &= 0x0F0F0F0Fu;  // small bytes: borrows
        frameBuffer[i] = word;
    }
}
