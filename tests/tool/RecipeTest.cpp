// The recipe's chunk: what a save writes is what the replay reads, and a
// reader that takes hostile files in its stride: a table of mutated saved
// pictures (cut anywhere, bytes flipped with and without their CRC made to
// match), each refused with a reason or accepted within its bounds and
// replayed. Run under the sanitizers too.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "Png.h"
#include "Recipe.h"
#include "RecipeFiles.h"

namespace {

alignas(64) std::uint32_t picture[sinecloud::FramePixels];

std::string TemporaryPath()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/recipe_test_" +
           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png";
}

// What the reader makes of a file: refused (with a reason) or a recipe.
struct Outcome {
    bool accepted;
    std::string error;
};

Outcome ReadBack(const std::vector<unsigned char>& bytes, Recipe& recipe)
{
    const std::string path = TemporaryPath();
    EXPECT_TRUE(WriteFile(path, bytes));
    PngRecipe png;
    std::string error;
    bool newer = false;
    const bool accepted = ReadPngRecipe(path, png, error) && png.found &&
                          DecodeRecipe(png.data.data(), png.data.size(), recipe, newer, error);
    std::remove(path.c_str());
    if (!accepted && error.empty())
        error = png.oversized ? "oversized" : "no recipe";
    return {accepted, error};
}

TEST(Recipe, ReadsBackWhatTheSaveWrote)
{
    const std::vector<unsigned char> saved = SavedPng(23);
    ASSERT_FALSE(saved.empty());
    auto recipe = std::make_unique<Recipe>();
    const Outcome outcome = ReadBack(saved, *recipe);
    ASSERT_TRUE(outcome.accepted) << outcome.error;
    // Run A's 23rd frame shows a candidate after several rejections.
    EXPECT_EQ(recipe->variant, sinecloud::SineVariant());
    EXPECT_GE(recipe->frames, 1);
    EXPECT_GE(recipe->reset.tries, 2);
    ReplayRecipe(*recipe, picture, [](int) {});
    const std::vector<unsigned char> again = [&] {
        std::FILE* file = std::tmpfile();
        std::string error;
        EXPECT_TRUE(WritePng(file, picture, 1, error, EncodeRecipe(*recipe)));
        std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(file)));
        std::rewind(file);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        return bytes;
    }();
    EXPECT_EQ(again, saved) << "the replay's picture and recipe, saved again, differ from the saved file";
}

TEST(Recipe, MutatedFilesAreRefusedOrReplayed)
{
    const std::vector<unsigned char> saved = SavedPng(41);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindRecipe(saved, offset, size));
    std::vector<std::vector<unsigned char>> files;
    // Cut at every point of the chunk's header and times, and across the rest.
    for (std::size_t at = 0; at < 400; ++at)
        files.push_back(std::vector<unsigned char>(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(offset + at)));
    for (std::size_t at = 0; at < size; at += 997)
        files.push_back(EditRecipe(saved, [at](auto& d) { d.resize(at); }));
    // Every bit of the header and times flipped, with its CRC made to match.
    for (std::size_t at = 0; at < 200; ++at)
        for (int bit = 0; bit < 8; ++bit)
            files.push_back(EditRecipe(saved, [at, bit](auto& d) { d[at] ^= static_cast<unsigned char>(1 << bit); }));
    // Random bytes anywhere in the file, and in the chunk with its CRC fixed.
    std::mt19937 random(20261219);
    for (int k = 0; k < 400; ++k) {
        std::vector<unsigned char> file = saved;
        for (int n = 0; n < 1 + k % 4; ++n)
            file[random() % file.size()] = static_cast<unsigned char>(random());
        files.push_back(file);
        files.push_back(EditRecipe(saved, [&](auto& d) {
            for (int n = 0; n < 1 + k % 3; ++n)
                d[random() % d.size()] = static_cast<unsigned char>(random());
        }));
    }
    int accepted = 0, refused = 0;
    auto recipe = std::make_unique<Recipe>();
    for (const auto& file : files) {
        const Outcome outcome = ReadBack(file, *recipe);
        if (!outcome.accepted) {
            ++refused;
            EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
            continue;
        }
        ++accepted;
        ASSERT_GE(recipe->frames, 1);
        ASSERT_LE(recipe->frames, MostRecipeFrames);
        ASSERT_LT(recipe->reset.iteration, 3072);
        if (accepted <= 12)
            ReplayRecipe(*recipe, picture, [](int) {});
    }
    std::printf("%zu mutated files: %d refused, %d accepted\n", files.size(), refused, accepted);
    EXPECT_GT(refused, 0);
}

}  // namespace
