#include "RecipeFiles.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "FrameClock.h"
#include "Png.h"
#include "Recipe.h"
#include "sinecloud/Core.h"

namespace {

alignas(64) std::uint32_t pixels[sinecloud::FramePixels];

std::uint32_t BigEndian(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void PutBigEndian(unsigned char* p, std::uint32_t word)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(word >> (24 - 8 * k));
}

}  // namespace

std::vector<unsigned char> SavedPng(int frames)
{
    static RecipeRecorder recipe;
    static FrameClock clock;
    static std::int64_t count = 5 * 3600 * std::int64_t{1000000000};
    static float time = 0;
    static int n = 0;
    if (n == 0)
        sinecloud::UseCounterSequence(0x12345678, 1000003);
    for (const int last = n + frames; n < last;) {
        ++n;
        count += (20 + n % 7 * 9) * 1000000 + (n % 40 == 0 ? 2000000000 : 0);
        time = NextTimeValue(clock, count, 1000000000, time);
        sinecloud::DrawFrame(pixels, time);
        recipe.AfterFrame(pixels, time);
    }
    std::FILE* file = std::tmpfile();
    std::string error;
    std::vector<unsigned char> bytes;
    if (file != nullptr && WritePng(file, pixels, 1, error, EncodeRecipe(recipe.Current()))) {
        bytes.resize(static_cast<std::size_t>(std::ftell(file)));
        std::rewind(file);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    if (file != nullptr)
        std::fclose(file);
    return bytes;
}

bool FindRecipe(const std::vector<unsigned char>& file, std::size_t& offset, std::size_t& size)
{
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = BigEndian(&file[at]);
        if (std::memcmp(&file[at + 4], RecipeChunkName, 4) == 0) {
            offset = at + 8;
            size = length;
            return true;
        }
        at += 12 + length;
    }
    return false;
}

std::vector<unsigned char> EditRecipe(const std::vector<unsigned char>& file,
                                      const std::function<void(std::vector<unsigned char>&)>& edit, bool keepCrc)
{
    std::size_t offset = 0, size = 0;
    if (!FindRecipe(file, offset, size))
        return file;
    std::vector<unsigned char> data(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                    file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    const std::uint32_t oldCrc = BigEndian(&file[offset + size]);
    edit(data);
    std::vector<unsigned char> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset - 8));
    out.resize(out.size() + 8 + data.size() + 4);
    unsigned char* chunk = &out[offset - 8];
    PutBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    std::memcpy(chunk + 4, RecipeChunkName, 4);
    if (!data.empty())
        std::memcpy(chunk + 8, data.data(), data.size());
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk + 4, static_cast<uInt>(4 + data.size()));
    PutBigEndian(chunk + 8 + data.size(), keepCrc ? oldCrc : static_cast<std::uint32_t>(crc));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(offset + size + 4), file.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
