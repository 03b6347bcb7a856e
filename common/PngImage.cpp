// The posters' PNG writer, an object of its own so that the programs that
// write only frames do not carry it.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "Cores.h"
#include "Png.h"
#include "PngWrite.h"

namespace {

// The large pictures' choice: zlib's fastest level, and no row filter,
// which on posters (mostly black) gives both the fastest and the smallest
// files of the filters tried (see docs/performance.md), in bands
// of about this many bytes.
constexpr int FastLevel = 1;
constexpr std::size_t BandBytes = 1 << 20;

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
