// Pixel-repetition scaling: each destination pixel takes the source pixel
// under its position, so the whole picture covers the whole destination.
#include "Stretch.h"

#include <cstddef>

#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

namespace {

std::uint32_t Convert(std::uint32_t word, PixelLayout layout)
{
    const Rgb rgb = RgbOf(word);
    return (std::uint32_t{rgb.red} << layout.redShift) | (std::uint32_t{rgb.green} << layout.greenShift) |
           (std::uint32_t{rgb.blue} << layout.blueShift) | layout.fixedBits;
}

}  // namespace

void EnlargedRgbRow(const std::uint32_t* picture, int scale, int y, std::uint8_t* row)
{
    const std::uint32_t* words = picture + (y / scale) * FrameWidth;
    for (int x = 0; x < FrameWidth * scale; ++x) {
        const Rgb rgb = RgbOf(words[x / scale]);
        row[3 * x + 0] = rgb.red;
        row[3 * x + 1] = rgb.green;
        row[3 * x + 2] = rgb.blue;
    }
}

void StretchPicture(const std::uint32_t* picture, std::uint32_t* destination, int width, int height,
                    int strideWords, PixelLayout layout)
{
    if (width <= 0 || height <= 0)
        return;
    const bool standard = HasPictureChannels(layout);
    if (standard && width == FrameWidth && height == FrameHeight) {
        // The picture at its own size, for the server to scale: a plain
        // loop over each row, which the compiler turns into vector code.
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* in = picture + y * FrameWidth;
            std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(y) * strideWords;
            for (int x = 0; x < FrameWidth; ++x)
                out[x] = (in[x] & 0x00FFFFFFu) | layout.fixedBits;
        }
        return;
    }
    int previousSource = -1;
    for (int y = 0; y < height; ++y) {
        const int sourceRow = static_cast<int>(static_cast<long long>(y) * FrameHeight / height);
        std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(y) * strideWords;
        if (sourceRow == previousSource) {
            // A repeated row is a copy of the one above.
            const std::uint32_t* above = out - strideWords;
            for (int x = 0; x < width; ++x)
                out[x] = above[x];
            continue;
        }
        previousSource = sourceRow;
        const std::uint32_t* in = picture + sourceRow * FrameWidth;
        // Column x takes source column x * 320 / width, stepped without a
        // division: x * 320 == column * width + remainder throughout.
        int column = 0;
        int remainder = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = in[column];
            out[x] = standard ? (word & 0x00FFFFFFu) | layout.fixedBits : Convert(word, layout);
            remainder += FrameWidth;
            while (remainder >= width) {
                remainder -= width;
                ++column;
            }
        }
    }
}
