// Writes the files of the recipe refusals' table (recipe_refusals.sh) into
// the folder given: a saved picture, and the same with no recipe, a cut or
// damaged one, one from the future or drawn with another sine, one too
// large, and a file that is no PNG.
#include <cstdio>
#include <cstring>
#include <string>

#include "sinecloud/Core.h"
#include "RecipeFiles.h"

namespace {

// The header's names: the program's version, then the sine's.
std::size_t VariantOffset(const std::vector<unsigned char>& data) { return 2 + data[1]; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_recipe_files FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<unsigned char> saved = SavedPng(37);
    std::size_t offset = 0, size = 0;
    if (saved.empty() || !FindRecipe(saved, offset, size)) {
        std::fprintf(stderr, "make_recipe_files: no saved picture\n");
        return 1;
    }
    const std::string other = std::strcmp(sinecloud::SineVariant(), "x87 AMD") == 0 ? "FMA" : "x87 AMD";
    std::vector<unsigned char> noRecipe = saved;
    noRecipe.erase(noRecipe.begin() + static_cast<std::ptrdiff_t>(offset - 8),
                   noRecipe.begin() + static_cast<std::ptrdiff_t>(offset + size + 4));
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } files[] = {
        {"saved.png", saved},
        {"long-lived.png", SavedPng(33)},  // frame 70: run A's attractor that lives its life
        {"no-recipe.png", noRecipe},
        {"cut-chunk.png", EditRecipe(saved, [](auto& d) { d.resize(d.size() / 2); })},
        {"cut-header.png", EditRecipe(saved, [](auto& d) { d.resize(9); })},
        {"cut-file.png", {saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(offset + size / 3)}},
        {"damaged.png", EditRecipe(saved, [](auto& d) { d[d.size() / 2] ^= 0x10; }, true)},
        {"damaged-deflate.png", EditRecipe(saved, [](auto& d) { d[d.size() - 200] ^= 0x10; })},
        {"future.png", EditRecipe(saved, [](auto& d) { d[0] = 2; })},
        {"other-sine.png", EditRecipe(saved,
                                      [&](auto& d) {
                                          const std::size_t at = VariantOffset(d);
                                          d.erase(d.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                                  d.begin() + static_cast<std::ptrdiff_t>(at + 1 + d[at]));
                                          d[at] = static_cast<unsigned char>(other.size());
                                          d.insert(d.begin() + static_cast<std::ptrdiff_t>(at + 1), other.begin(),
                                                   other.end());
                                      })},
        {"oversized.png", EditRecipe(saved, [](auto& d) { d.resize(3 << 20, 0x55); })},
        {"not-a-png.png", std::vector<unsigned char>{'P', '6', '\n', '3', '2', '0', ' ', '2', '4', '0', '\n'}},
    };
    for (const auto& file : files)
        if (!WriteFile(folder + "/" + file.name, file.bytes)) {
            std::fprintf(stderr, "make_recipe_files: cannot write %s\n", file.name);
            return 1;
        }
    return 0;
}
