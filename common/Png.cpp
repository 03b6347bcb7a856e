#include "Png.h"

#include <vector>

#include "PngWrite.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

const bool PngSupported = true;

namespace {

// Rows from fill, compressed by libpng as it chooses.
bool WritePngRows(std::FILE* out, int width, int height, int depth,
                  const std::function<void(int y, unsigned char* row)>& fill, std::string& error)
{
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3 * (depth / 8));
    return WritePngWith(out, width, height, depth, error, [&](png_structp png) {
        for (int y = 0; y < height; ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        return true;
    });
}

}  // namespace

bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error)
{
    return WritePngRows(
        out, FrameWidth * scale, FrameHeight * scale, 8,
        [&](int y, unsigned char* row) { EnlargedRgbRow(pixels, scale, y, row); },
        error);
}
