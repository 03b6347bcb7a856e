// Hashing, raw and PNG output, and the init-frame reader. Pixel words are
// serialised byte by byte, so files are the same on any host byte order.
#include "Outputs.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "FrameBuffer.h"

#if SINECLOUD_HAVE_PNG
#include <png.h>
#endif

namespace {

void WordsToBytes(const std::uint32_t* pixels, unsigned char* bytes)
{
    for (int i = 0; i < FramePixels; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(pixels[i] >> (8 * k));
}

std::string Describe(const std::string& path) { return path + ": " + std::strerror(errno); }

// The reason of a failed write, which a failing fwrite leaves in errno.
std::string WriteFailure() { return errno != 0 ? std::strerror(errno) : "write failed"; }

}  // namespace

std::uint64_t HashFrame(const std::uint32_t* pixels)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < FramePixels; ++i)
        for (int k = 0; k < 4; ++k) {
            hash ^= (pixels[i] >> (8 * k)) & 255u;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

bool WriteRaw(std::FILE* out, const std::uint32_t* pixels, std::string& error)
{
    std::vector<unsigned char> bytes(FrameBytes);
    WordsToBytes(pixels, bytes.data());
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size())
        return true;
    error = WriteFailure();
    return false;
}

#if SINECLOUD_HAVE_PNG
bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error)
{
    // libpng would print its own messages; the tool prints one line itself.
    const auto silentError = [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); };
    const auto silentWarning = [](png_structp, png_const_charp) {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    const int width = FrameWidth * scale;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        // libpng's writer ends in a longjmp on a failed fwrite, errno intact.
        error = WriteFailure();
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, FrameHeight * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = pixels[y * FrameWidth + x / scale];
            row[3 * x + 0] = static_cast<png_byte>(word >> 16);  // red
            row[3 * x + 1] = static_cast<png_byte>(word >> 8);   // green
            row[3 * x + 2] = static_cast<png_byte>(word);        // blue
        }
        for (int repeat = 0; repeat < scale; ++repeat)
            png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
#else
bool WritePng(std::FILE*, const std::uint32_t*, int, std::string& error)
{
    error = "this build has no PNG support";
    return false;
}
#endif

bool ReadInitFrame(const std::string& path, std::uint32_t* pixels, std::string& error)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = Describe(path);
        return false;
    }
    std::vector<unsigned char> bytes(FrameBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed || got != static_cast<std::size_t>(FrameBytes)) {
        error = path + (failed ? ": read failed" : ": must be exactly 307200 bytes (320 x 240 words)");
        return false;
    }
    for (int i = 0; i < FramePixels; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word |= static_cast<std::uint32_t>(bytes[4 * i + k]) << (8 * k);
        pixels[i] = word;
    }
    return true;
}
