// Pixel-repetition scaling: every source pixel lands where it belongs, for
// growing, shrinking and odd aspect ratios, and channels keep their places.
#include <gtest/gtest.h>

#include <vector>

#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

namespace {

// Each word names its own position, with a distinct intensity byte that the
// window must never show.
std::vector<std::uint32_t> NamedPicture()
{
    std::vector<std::uint32_t> picture(FramePixels);
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            picture[y * FrameWidth + x] = 0xEE000000u | (static_cast<std::uint32_t>(y) << 12) | static_cast<std::uint32_t>(x);
    return picture;
}

TEST(StretchTest, EveryDestinationTakesTheSourceUnderIt)
{
    const auto picture = NamedPicture();
    const int sizes[][2] = {{320, 240}, {640, 480}, {1920, 1080}, {152, 112}, {321, 239}, {7, 1000}, {1, 1}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1], stride = width + 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * height, 0xDEADBEEFu);
        StretchPicture(picture.data(), out.data(), width, height, stride, StandardLayout);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t sourceX = static_cast<std::uint32_t>(x * FrameWidth / width);
                const std::uint32_t sourceY = static_cast<std::uint32_t>(y * FrameHeight / height);
                ASSERT_EQ(out[y * stride + x], (sourceY << 12) | sourceX)
                    << width << "x" << height << " at (" << x << ", " << y << ")";
            }
        // The row padding is not the picture's to write.
        EXPECT_EQ(out[static_cast<std::size_t>(stride) - 1], 0xDEADBEEFu);
    }
}

// The files' rows: each byte triple decodes to the source position it
// must repeat, red first.
TEST(StretchTest, EnlargedRowsRepeatEachPixelScaleTimes)
{
    const auto picture = NamedPicture();
    for (const int scale : {1, 2, 3}) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(FrameWidth) * scale * 3 + 1, 0xA5);
        for (const int y : {0, 1, scale, 3 * scale - 1, FrameHeight * scale - 1}) {
            EnlargedRgbRow(picture.data(), scale, y, row.data());
            for (int x = 0; x < FrameWidth * scale; ++x) {
                const std::uint8_t red = row[3 * x], green = row[3 * x + 1], blue = row[3 * x + 2];
                ASSERT_EQ(blue | (green & 15) << 8, x / scale) << "scale " << scale << " at (" << x << ", " << y << ")";
                ASSERT_EQ(red << 4 | green >> 4, y / scale) << "scale " << scale << " at (" << x << ", " << y << ")";
            }
            EXPECT_EQ(row.back(), 0xA5) << "wrote past the row at scale " << scale;
        }
    }
}

TEST(StretchTest, ChannelsGoWhereTheVisualSays)
{
    // Blue 0x11, green 0x22, red 0x33, intensity 0x44.
    const std::vector<std::uint32_t> picture(FramePixels, 0x44332211u);
    struct Case {
        PixelLayout layout;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {StandardLayout, 0x00332211u},
        {{16, 8, 0, 0xFF000000u}, 0xFF332211u},  // depth 32: opaque alpha
        {{0, 8, 16, 0}, 0x00112233u},            // red in the low byte
        {{24, 16, 8, 0x000000FFu}, 0x332211FFu},
    };
    // Shrunk, and at the picture's own size (the server's scaling path).
    for (const Case& c : cases)
        for (const int scale : {0, 1}) {
            const int width = scale ? FrameWidth : 2, height = scale ? FrameHeight : 2;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
            StretchPicture(picture.data(), out.data(), width, height, width, c.layout);
            for (const std::uint32_t pixel : out)
                ASSERT_EQ(pixel, c.pixel) << std::hex << pixel << " at " << std::dec << width << "x" << height;
        }
}

}  // namespace
