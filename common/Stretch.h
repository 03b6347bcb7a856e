// The picture enlarged by repeating pixels, for every front end: stretched
// over a window of any size in the window's pixel layout, or as the RGB
// bytes of a file enlarged a whole number of times.
#pragma once

#include <cstdint>

// The red, green and blue bytes of a picture word; its fourth byte is the
// core's intensity, which nothing shows.
struct Rgb {
    std::uint8_t red, green, blue;
};

constexpr Rgb RgbOf(std::uint32_t word)
{
    return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word)};
}

// Writes row y of the picture enlarged scale times: 320 * scale pixels of
// three bytes each, red first.
void EnlargedRgbRow(const std::uint32_t* picture, int scale, int y, std::uint8_t* row);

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
