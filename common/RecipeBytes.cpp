// The recipe's chunk as the savers write it, but for the deflating of the
// state, which the page leaves to its browser.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ProgramVersion.h"
#include "Recipe.h"

namespace {

// A float's bits (Emscripten's library has no std::bit_cast).
std::uint32_t Bits(float value)
{
    // Copying the bytes keeps to the aliasing rules, which reading the float through an integer
    // pointer would break.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void PutWord(std::vector<unsigned char>& out, std::uint32_t word, int bytes = 4)
{
    // Bytes above the count are dropped: with bytes = 2, 3071 (0x0BFF) is written as FF 0B.
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<unsigned char>(word >> (8 * k)));
}

void PutName(std::vector<unsigned char>& out, const std::string& name)
{
    // Cut to the length DecodeRecipe accepts, which also keeps the size within its single byte.
    const std::size_t size = std::min(name.size(), MostRecipeNameBytes);
    out.push_back(static_cast<unsigned char>(size));
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(size));
}

// The state's words in order, each handed to put with its index.
template <class Put>
void EachStateWord(const sinecloud::Snapshot& state, Put put)
{
    // This order is the format: DecodeRecipe reads the words back in the same sequence, so the two
    // must change together.
    std::size_t k = 0;
    for (const std::uint32_t word : state.picture)
        put(k++, word);
    for (const float sample : state.samples)
        put(k++, Bits(sample));
    for (const std::int32_t index : state.colourIndices)
        put(k++, static_cast<std::uint32_t>(index));
    put(k, static_cast<std::uint32_t>(state.writeIndex));
}

}  // namespace

std::vector<unsigned char> RecipeHead(const Recipe& recipe)
{
    std::vector<unsigned char> out;
    out.push_back(RecipeFormat);
    // The version written is this build's, not recipe.program, so a decoded recipe encoded again
    // names the program that saved it last. The variant is kept, and filled in only when empty.
    PutName(out, ProgramVersion);
    PutName(out, recipe.variant.empty() ? sinecloud::SineVariant() : recipe.variant);
    PutWord(out, recipe.reset.seed);
    PutWord(out, static_cast<std::uint32_t>(recipe.reset.tries));
    PutWord(out, static_cast<std::uint32_t>(recipe.reset.iteration), 2);
    PutWord(out, static_cast<std::uint32_t>(recipe.frames), 2);
    // Only the times in use are stored; the count just before them tells the reader where the
    // state begins.
    for (int frame = 0; frame < recipe.frames; ++frame)
        PutWord(out, Bits(recipe.times[frame]));
    return out;
}

std::vector<unsigned char> RecipeState(const Recipe& recipe)
{
    std::vector<unsigned char> state(RecipeStateBytes);
    EachStateWord(recipe.snapshot, [&](std::size_t k, std::uint32_t word) {
        for (int b = 0; b < 4; ++b)
            state[4 * k + static_cast<std::size_t>(b)] = static_cast<unsigned char>(word >> (8 * b));
    });
    return state;
}

std::string SavedPictureName(const Recipe& recipe)
{
    // The longest result, with an 11-character int, takes 34 characters and the terminator. Seed
    // 0x1A2B after 12 frames gives sinecloud-00001A2B-12.png.
    char name[48];
    std::snprintf(name, sizeof name, "sinecloud-%08X-%d.png", static_cast<unsigned>(recipe.reset.seed), recipe.frames);
    return name;
}
