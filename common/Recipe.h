// The recipe a saved picture carries in its PNG: what decides its frame
// (the state at the attractor's reset, the seed and the times of the
// frames since), so that the render tool draws it again word for word.
// The chunk's layout is in docs/recipe.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sinecloud/Core.h"

// Ancillary, private, safe to copy: viewers skip it and keep the file valid.
constexpr char RecipeChunkName[] = "scRp";
constexpr int RecipeFormat = 1;
// An attractor's whole life, from its reset to the frame that ends it.
constexpr int MostRecipeFrames = 260;
// Far above any recipe (about 570 kB when nothing deflates); a chunk
// claiming more is refused unread.
constexpr std::size_t MostRecipeBytes = std::size_t{1} << 20;

struct Recipe {
    std::string program;  // the version that saved it
    std::string variant;  // the sine it was drawn with (SineVariant())
    int frames = 0;       // since the reset, its own frame included
    float times[MostRecipeFrames] = {};
    sinecloud::ResetPoint reset{};
    sinecloud::Snapshot snapshot{};
};

// Keeps what a save needs while the frames go on: a copy of the core's state
// after each reset's frame (about 560 kB, allocated once) and the times of
// the frames since. AfterFrame follows every frame, with its pixels and
// time, and allocates nothing.
class RecipeRecorder {
public:
    void AfterFrame(const std::uint32_t* pixels, float time)
    {
        Recipe& recipe = *recipe_;
        if (sinecloud::AttractorOnShow().justReset) {
            sinecloud::TakeSnapshot(pixels, recipe.snapshot);
            recipe.reset = sinecloud::AttractorReset();
            recipe.frames = 0;
        }
        if (recipe.frames < MostRecipeFrames)
            recipe.times[recipe.frames++] = time;
    }
    const Recipe& Current() const { return *recipe_; }

private:
    std::unique_ptr<Recipe> recipe_ = std::make_unique<Recipe>();
};

// The chunk's data for a recipe (the state deflated by zlib), and its two
// parts: the fields before the state, and the state as it is deflated.
std::vector<unsigned char> EncodeRecipe(const Recipe& recipe);
std::vector<unsigned char> RecipeHead(const Recipe& recipe);
std::vector<unsigned char> RecipeState(const Recipe& recipe);
// The state's bytes: the picture, the samples, the colour indices and the
// ring's next slot, 4 bytes each.
constexpr std::size_t RecipeStateBytes = (sinecloud::FramePixels + 2 * sinecloud::RingSize + 1) * 4;
// The longest of the two names.
constexpr std::size_t MostRecipeNameBytes = 64;

// The name a saved picture takes: sinecloud-<seed>-<frames>.png.
std::string SavedPictureName(const Recipe& recipe);

// Reads a chunk's data into recipe; false with error set to why it is
// refused, and newer set when its format is one this build does not know.
bool DecodeRecipe(const unsigned char* data, std::size_t size, Recipe& recipe, bool& newer, std::string& error);

// Runs the recipe's frames up to its last, whose picture is then in
// pixels, handing each (the first is the reset's, restored) to each.
template <class Each>
void ReplayRecipe(const Recipe& recipe, std::uint32_t* pixels, Each each)
{
    sinecloud::RestoreReset(recipe.snapshot, recipe.reset, pixels);
    each(1);
    for (int frame = 2; frame <= recipe.frames; ++frame) {
        sinecloud::DrawFrame(pixels, recipe.times[frame - 1]);
        each(frame);
    }
}
