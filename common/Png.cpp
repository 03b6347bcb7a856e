/*
 * Writes a frame of pixel words as an enlarged RGB PNG, and reads a PNG back for its size and the
 * recipe chunk it may carry. Writing fills one row buffer over and over from a callback, after the
 * recipe. Reading decodes all rows and drops the pixels, so that a file passes only if it reads to
 * its end. On the way libpng's callbacks share one state, and an error jumps back to the reader's
 * cleanup.
 */
#include "Png.h"

#include <cstring>
#include <vector>

#include "PngWrite.h"
#include "Recipe.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

const bool PngSupported = true;

namespace {

// Rows from fill, compressed by libpng as it chooses, after the recipe's
// chunk if there is one.
bool WritePngRows(std::FILE* out, int width, int height, int depth,
                  const std::function<void(int y, unsigned char* row)>& fill, std::string& error,
                  const std::vector<unsigned char>& recipe)
{
    // One row, reused: a 320-pixel frame at scale 2 and 8 bits takes 640 * 3 * 1 = 1920 bytes.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3 * (depth / 8));
    return WritePngWith(out, width, height, depth, error, [&](png_structp png) {
        if (!recipe.empty())
            png_write_chunk(png, reinterpret_cast<png_const_bytep>(RecipeChunkName), recipe.data(), recipe.size());
        for (int y = 0; y < height; ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        return true;
    });
}

}  // namespace

bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error,
              const std::vector<unsigned char>& recipe)
{
    return WritePngRows(
        out, FrameWidth * scale, FrameHeight * scale, 8,
        [&](int y, unsigned char* row) { EnlargedRgbRow(pixels, scale, y, row); }, error, recipe);
}

namespace {

// The largest side read: above any saved frame's, and it bounds a hostile
// file's rows.
constexpr png_uint_32 MostReadSide = 16384;

struct ReadState {
    PngRecipe& png;
    std::string message;  // libpng's, for the line the caller prints
};

// The data is copied, as the chunk is libpng's and does not outlast the call. A second recipe
// fails the whole read: png_error does not return.
int KeepRecipe(png_structp read, png_unknown_chunkp chunk)
{
    auto& state = *static_cast<ReadState*>(png_get_user_chunk_ptr(read));
    if (std::memcmp(chunk->name, RecipeChunkName, 4) != 0)
        return 0;  // skipped as libpng skips any unknown ancillary chunk
    if (state.png.found)
        png_error(read, "more than one recipe chunk");
    state.png.found = true;
    state.png.data.assign(chunk->data, chunk->data + chunk->size);
    return 1;
}

}  // namespace

bool ReadPngRecipe(const std::string& path, PngRecipe& png, std::string& error)
{
    // Nothing stays from an earlier file. A read that fails later can still leave a size or a
    // recipe here, so png counts only when the result is true.
    png = {};
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, in) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(in);
        error = path + ": not a PNG file";
        return false;
    }
    ReadState state{png, {}};
    // libpng's error callback must not return, hence the jump; the text is stored first, for the
    // error line.
    const auto failed = [](png_structp read, png_const_charp message) {
        static_cast<ReadState*>(png_get_error_ptr(read))->message = message;
        png_longjmp(read, 1);
    };
    const auto warned = [](png_structp read, png_const_charp message) {
        // A chunk above the memory limit is dropped with a warning naming it.
        if (std::strncmp(message, RecipeChunkName, 4) == 0)
            static_cast<ReadState*>(png_get_error_ptr(read))->png.oversized = true;
    };
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, failed, warned);
    png_infop info = read != nullptr ? png_create_info_struct(read) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&read, nullptr, nullptr);
        std::fclose(in);
        error = path + ": out of memory";
        return false;
    }
    // Declared ahead of setjmp, so that the jump back does not skip its destructor.
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(read))) {
        png_destroy_read_struct(&read, &info, nullptr);
        std::fclose(in);
        error = path + ": not a PNG file that reads whole (" + state.message + ")";
        return false;
    }
    png_init_io(read, in);
    // The eight signature bytes are already read from the file, so libpng must not look for them
    // again.
    png_set_sig_bytes(read, sizeof signature);
    // A damaged chunk is an error, never a chunk dropped in silence.
    png_set_crc_action(read, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(read, MostReadSide, MostReadSide);
    png_set_chunk_malloc_max(read, MostRecipeBytes);
    png_set_read_user_chunk_fn(read, &state, KeepRecipe);
    png_read_info(read, info);
    png.width = static_cast<int>(png_get_image_width(read, info));
    png.height = static_cast<int>(png_get_image_height(read, info));
    // 7 for an interlaced picture, otherwise 1; each pass goes over the full height, so 480
    // interlaced rows take 3360 calls.
    const int passes = png_set_interlace_handling(read);
    png_read_update_info(read, info);
    row.resize(png_get_rowbytes(read, info));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < png.height; ++y)
            png_read_row(read, row.data(), nullptr);
    // Reads on through the closing chunk, so a recipe after the picture is found too, and a
    // duplicate there is still refused.
    png_read_end(read, info);
    png_destroy_read_struct(&read, &info, nullptr);
    std::fclose(in);
    return true;
}
