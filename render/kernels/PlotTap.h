// The blending rule of one tap: a point raises a pixel's colour bytes
// toward its colour and moves the intensity byte toward its shade.
#pragma once

#include <cstdint>

// Blends the point into words[pixel], byte by byte.
void PlotTap(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green);

// The colour targets of a tap, written once over lanes D: plain 32-bit
// words (WordLanes), or an instruction set's Ops, whose Mul may be a 16-bit
// multiply because in the tap kernels the products fit 16 bits.
template <class D>
struct BlendTargets {
    typename D::Words blue, green, red;
};

template <class D>
BlendTargets<D> ComputeBlendTargets(typename D::Words shade, typename D::Words red, typename D::Words green)
{
    const auto r = D::template Shr32<8>(D::Mul(shade, red));
    const auto g = D::template Shr32<8>(D::Mul(shade, green));
    const auto b = D::template Shr32<1>(D::Sub32(D::Sub32(D::template Shl32<1>(shade), r), g));
    return {b, g, r};
}

// Unsigned 32-bit words, wrapping, as the blend's arithmetic is.
struct WordLanes {
    using Words = std::uint32_t;
    static constexpr Words Mul(Words a, Words b) { return a * b; }
    static constexpr Words Sub32(Words a, Words b) { return a - b; }
    template <int N> static constexpr Words Shl32(Words a) { return a << N; }
    template <int N> static constexpr Words Shr32(Words a) { return a >> N; }
};
