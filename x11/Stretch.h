// Stretches the 320 x 240 picture over a window of any size by repeating
// pixels, converting each word to the window's pixel layout.
#pragma once

#include <cstdint>

// Where the 8-bit red, green and blue of a 32-bit window pixel go, and the
// bits to set in every pixel (alpha of a depth-32 visual).
struct PixelLayout {
    int redShift, greenShift, blueShift;
    std::uint32_t fixedBits;
};

constexpr PixelLayout StandardLayout{16, 8, 0, 0};

// Whether the window's red, green and blue sit in the bytes the picture's
// words have them in.
constexpr bool HasPictureChannels(PixelLayout layout)
{
    return layout.redShift == StandardLayout.redShift && layout.greenShift == StandardLayout.greenShift &&
           layout.blueShift == StandardLayout.blueShift;
}

// Destination rows are strideWords apart; source column x maps to
// destination columns [x * width / 320, (x + 1) * width / 320).
void StretchPicture(const std::uint32_t* picture, std::uint32_t* destination, int width, int height,
                    int strideWords, PixelLayout layout);
