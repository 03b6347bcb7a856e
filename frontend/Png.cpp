/*
 * Writes RGB PNGs one row at a time through libpng, so no enlarged picture is ever held whole.
 * WritePngRows owns the libpng structures and a single row buffer, and asks a callback to fill
 * that buffer before each row goes out. WritePng supplies a callback that repeats the picture's
 * pixels.
 */
#include "Png.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "FrameBuffer.h"

const bool PngSupported = true;

namespace {

// The reason of a failed write, which a failing fwrite leaves in errno.
std::string WriteFailure() { return errno != 0 ? std::strerror(errno) : "write failed"; }

}  // namespace

bool WritePngRows(std::FILE* out, int width, int height, int depth,
                  const std::function<void(int y, unsigned char* row)>& fill, std::string& error)
{
    // libpng would print its own messages; the caller prints one line itself.
    const auto silentError = [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); };
    const auto silentWarning = [](png_structp, png_const_charp) {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Catches both failures, as info is null when png is; the destroy call accepts a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Made before setjmp, so that a longjmp skips no destructor. A width of 640 at depth 8 takes
    // 640 * 3 * 1 = 1920 bytes; depth 16 doubles that.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3 * (depth / 8));
    // Cleared so that WriteFailure cannot report an older, unrelated error.
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        // libpng's writer ends in a longjmp on a failed fwrite, errno intact.
        error = WriteFailure();
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // fill must set the whole row, since the buffer still holds the previous one. At depth 16
        // libpng expects the high byte first.
        fill(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error)
{
    return WritePngRows(
        out, FrameWidth * scale, FrameHeight * scale, 8,
        [&](int y, unsigned char* row) {
            // Integer division repeats rows: at scale 3, rows 0 to 2 read source row 0 and row 3
            // reads source row 1.
            const std::uint32_t* words = pixels + (y / scale) * FrameWidth;
            for (int x = 0; x < FrameWidth * scale; ++x) {
                const std::uint32_t word = words[x / scale];
                row[3 * x + 0] = static_cast<unsigned char>(word >> 16);  // red
                row[3 * x + 1] = static_cast<unsigned char>(word >> 8);   // green
                row[3 * x + 2] = static_cast<unsigned char>(word);        // blue
            }
        },
        error);
}
