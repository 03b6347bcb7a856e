// libFuzzer's entry for the recipe reader: any bytes as a PNG file, read
// with libpng and decoded as sinecloud-render --replay does; an accepted
// recipe is replayed. Built with clang by SINECLOUD_FUZZ (see
// docs/recipe.md), seeded with the refusals' table of files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Png.h"
#include "Recipe.h"

namespace {

alignas(64) std::uint32_t picture[sinecloud::FramePixels];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/recipe-fuzz-" + std::to_string(getpid()) + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    PngRecipe png;
    std::string error;
    static auto recipe = std::make_unique<Recipe>();
    bool newer = false;
    if (ReadPngRecipe(path, png, error) && png.found &&
        DecodeRecipe(png.data.data(), png.data.size(), *recipe, newer, error)) {
        ReplayRecipe(*recipe, picture, [](int) {});
    }
    return 0;
}
