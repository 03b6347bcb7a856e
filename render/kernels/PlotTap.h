// The blending rule of one tap: a point raises a pixel's colour bytes
// toward its colour and moves the intensity byte toward its shade.
#pragma once

#include <cstdint>

// Blends the point into words[pixel], byte by byte.
void PlotTap(std::uint32_t* words, std::uint32_t pixel, std::uint32_t shade, std::int32_t red, std::int32_t green);

// The colour targets of a tap, written once over lanes D: plain 32-bit
// words (WordLanes), or the vector lanes of a tap kernel, whose Mul may be
// a 16-bit multiply because there the products fit 16 bits.
template <class D>
struct BlendTargets {
    typename D::Type blue, green, red;
};

template <class D>
BlendTargets<D> ComputeBlendTargets(typename D::Type shade, typename D::Type red, typename D::Type green)
{
    const auto r = D::template Shr32<8>(D::Mul(shade, red));
    const auto g = D::template Shr32<8>(D::Mul(shade, green));
    const auto b = D::template Shr32<1>(D::Sub32(D::Sub32(D::template Shl32<1>(shade), r), g));
    return {b, g, r};
}

// Unsigned 32-bit words, wrapping, as the blend's arithmetic is.
struct WordLanes {
    using Type = std::uint32_t;
    static constexpr Type Mul(Type a, Type b) { return a * b; }
    static constexpr Type Sub32(Type a, Type b) { return a - b; }
    template <int N> static constexpr Type Shl32(Type a) { return a << N; }
    template <int N> static constexpr Type Shr32(Type a) { return a >> N; }
};
