// Puts every core module back to its state at load, over a black picture
// framed by guard words that must never be written.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "Attractor.h"
#include "AttractorTesting.h"
#include "FrameBuffer.h"
#include "KernelChoice.h"

// Tests built on CoreTest start from the same global state, draw through frameBuffer into the
// middle of guardedPicture, and have the words on both sides checked when they end. A fixture that
// overrides SetUp has to call this one first.
constexpr int GuardWords = 4096;
constexpr std::uint32_t GuardValue = 0xA5C3E1F7u;

// One array, so a write up to 4096 words outside the picture still lands where the check sees it.
struct GuardedPicture {
    std::uint32_t words[GuardWords + FramePixels + GuardWords];
};
inline GuardedPicture guardedPicture;

inline std::uint32_t& Pixel(int x, int y) { return frameBuffer[y * FrameWidth + x]; }

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attractor = AttractorAtLoad;
        sampleRing = {};
        counterSequence = {};
        ChooseKernels(KernelChoice::Auto);
        timeValue = 0;
        std::fill(std::begin(guardedPicture.words), std::end(guardedPicture.words), GuardValue);
        frameBuffer = guardedPicture.words + GuardWords;
        // Comes after the guard fill, which covers the picture's words too.
        std::fill(frameBuffer, frameBuffer + FramePixels, 0u);
    }

    void TearDown() override { EXPECT_TRUE(GuardsIntact()) << "a write landed outside the picture"; }

    static bool GuardsIntact()
    {
        // Reads the array itself, so the check does not depend on where frameBuffer points.
        const auto* w = guardedPicture.words;
        const auto intact = [](std::uint32_t v) { return v == GuardValue; };
        return std::all_of(w, w + GuardWords, intact) &&
               std::all_of(w + GuardWords + FramePixels, w + 2 * GuardWords + FramePixels, intact);
    }

    static void FillPicture(std::uint32_t value) { std::fill(frameBuffer, frameBuffer + FramePixels, value); }
};
