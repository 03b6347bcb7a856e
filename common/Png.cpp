#include "Png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Cores.h"
#include "Recipe.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

const bool PngSupported = true;

namespace {

// The reason of a failed write, which a failing fwrite leaves in errno.
std::string WriteFailure() { return errno != 0 ? std::strerror(errno) : "write failed"; }

// The large pictures' choice: zlib's fastest level, and no row filter,
// which on posters (mostly black) gives both the fastest and the smallest
// files of the filters tried (see docs/performance.md), in bands
// of about this many bytes.
constexpr int FastLevel = 1;
constexpr std::size_t BandBytes = 1 << 20;

// The PNG's signature and header, then body(png), then its end, with
// libpng's failures (a failed fwrite ends in its longjmp, errno intact) as
// false and error set. body keeps no object that needs destroying.
template <class Body>
bool WritePngWith(std::FILE* out, int width, int height, int depth, std::string& error, const Body& body)
{
    // libpng would print its own messages; the caller prints one line itself.
    const auto silentError = [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); };
    const auto silentWarning = [](png_structp, png_const_charp) {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        error = WriteFailure();
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const bool written = body(png);
    png_destroy_write_struct(&png, &info);
    return written;
}

// Rows from fill, compressed by libpng as it chooses, after the recipe's
// chunk if there is one.
bool WritePngRows(std::FILE* out, int width, int height, int depth,
                  const std::function<void(int y, unsigned char* row)>& fill, std::string& error,
                  const std::vector<unsigned char>& recipe)
{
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

bool WritePngImage(std::FILE* out, int width, int height, int depth, const std::function<const unsigned char*(int y)>& row,
                   std::string& error)
{
    // Bands of rows, each deflated on a core of its own into a run of the
    // one zlib stream, which ends its run on a byte boundary (a sync flush)
    // and so can be followed by the next band's; their Adler-32 sums
    // combine into the stream's. The bands, and so the bytes, follow from
    // the picture's size alone. A wave of bands at a time bounds the memory.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 * (depth / 8) + 1;  // and its filter byte
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, BandBytes / rowBytes));
    const int bands = (height + bandRows - 1) / bandRows;
    const int wave = 4 * UsableCores();
    std::vector<std::vector<unsigned char>> deflated(static_cast<std::size_t>(std::min(wave, bands)));
    std::vector<uLong> sums(static_cast<std::size_t>(bands));
    std::atomic<bool> deflateFailed{false};
    const auto deflateBand = [&](int band, std::vector<unsigned char>& to) {
        const int top = band * bandRows, rows = std::min(bandRows, height - top);
        z_stream z{};
        if (deflateInit2(&z, FastLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            deflateFailed = true;
            return;
        }
        to.resize(deflateBound(&z, static_cast<uLong>(rowBytes * rows)) + 16);
        z.next_out = to.data();
        z.avail_out = static_cast<uInt>(to.size());
        uLong sum = adler32(0, nullptr, 0);
        for (int y = top; y < top + rows; ++y) {
            unsigned char filter = 0;  // none
            const unsigned char* bytes = row(y);
            sum = adler32(adler32(sum, &filter, 1), bytes, static_cast<uInt>(rowBytes - 1));
            z.next_in = &filter;
            z.avail_in = 1;
            deflate(&z, Z_NO_FLUSH);
            z.next_in = const_cast<unsigned char*>(bytes);
            z.avail_in = static_cast<uInt>(rowBytes - 1);
            deflate(&z, y + 1 < top + rows ? Z_NO_FLUSH : band + 1 < bands ? Z_SYNC_FLUSH : Z_FINISH);
        }
        to.resize(to.size() - z.avail_out);
        deflateEnd(&z);
        sums[static_cast<std::size_t>(band)] = sum;
    };
    const auto streamSum = [&] {
        uLong sum = sums[0];
        for (int band = 1; band < bands; ++band) {
            const int rows = std::min(bandRows, height - band * bandRows);
            sum = adler32_combine(sum, sums[static_cast<std::size_t>(band)], static_cast<z_off_t>(rowBytes * rows));
        }
        return sum;
    };
    const auto chunk = [](png_structp png, const char* name, const std::vector<unsigned char>& data) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data.data(), data.size());
    };
    const bool written = WritePngWith(out, width, height, depth, error, [&](png_structp png) {
        for (int first = 0; first < bands; first += wave) {
            const int count = std::min(wave, bands - first);
            OnEveryCore(count, [&](int k) { deflateBand(first + k, deflated[static_cast<std::size_t>(k)]); });
            if (deflateFailed)
                return false;
            for (int k = 0; k < count; ++k) {
                std::vector<unsigned char>& data = deflated[static_cast<std::size_t>(k)];
                if (first + k == 0)
                    data.insert(data.begin(), {0x78, 0x01});  // zlib's header: deflate, 32 kB window, fastest
                if (first + k + 1 == bands) {
                    const uLong sum = streamSum();
                    for (int shift = 24; shift >= 0; shift -= 8)
                        data.push_back(static_cast<unsigned char>(sum >> shift));
                }
                chunk(png, "IDAT", data);
            }
        }
        chunk(png, "IEND", {});
        return true;
    });
    if (deflateFailed)
        error = "out of memory";
    return written;
}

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
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(read))) {
        png_destroy_read_struct(&read, &info, nullptr);
        std::fclose(in);
        error = path + ": not a PNG file that reads whole (" + state.message + ")";
        return false;
    }
    png_init_io(read, in);
    png_set_sig_bytes(read, sizeof signature);
    // A damaged chunk is an error, never a chunk dropped in silence.
    png_set_crc_action(read, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(read, MostReadSide, MostReadSide);
    png_set_chunk_malloc_max(read, MostRecipeBytes);
    png_set_read_user_chunk_fn(read, &state, KeepRecipe);
    png_read_info(read, info);
    png.width = static_cast<int>(png_get_image_width(read, info));
    png.height = static_cast<int>(png_get_image_height(read, info));
    const int passes = png_set_interlace_handling(read);
    png_read_update_info(read, info);
    row.resize(png_get_rowbytes(read, info));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < png.height; ++y)
            png_read_row(read, row.data(), nullptr);
    png_read_end(read, info);
    png_destroy_read_struct(&read, &info, nullptr);
    std::fclose(in);
    return true;
}
