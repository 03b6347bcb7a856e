/*
 * Packs a recipe into one chunk and unpacks it with every field checked. Encoding joins the plain
 * head from RecipeHead to the deflated bytes of RecipeState. Decoding goes the same way round: a
 * Reader walks the head, Inflate expands whatever follows it, and the words are then dealt out to
 * the snapshot in the order they were written. The recipe is filled along the way, so after a
 * false return it may be partly overwritten.
 */
#include "Recipe.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>


namespace {

using sinecloud::RingSize;

constexpr auto IterationsPerFrame = static_cast<std::uint32_t>(sinecloud::IterationsPerFrame);

// Reads the chunk from its start, each read checked against its end.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : at_(data), end_(data + size) {}

    bool Word(std::uint32_t& word, int bytes = 4)
    {
        // Compares the bytes left instead of forming a pointer past the end; a short read returns
        // with word and position unchanged.
        if (end_ - at_ < bytes)
            return false;
        // Least significant byte first whatever the host's order: the two bytes 04 01 give 4 + 1 *
        // 256 = 260.
        word = 0;
        for (int k = 0; k < bytes; ++k)
            word |= static_cast<std::uint32_t>(at_[k]) << (8 * k);
        at_ += bytes;
        return true;
    }

    // A name of printable ASCII.
    bool Name(std::string& name)
    {
        std::uint32_t size = 0;
        if (!Word(size, 1) || size > MostRecipeNameBytes || static_cast<std::uint32_t>(end_ - at_) < size)
            return false;
        name.assign(reinterpret_cast<const char*>(at_), size);
        at_ += size;
        // An empty name passes, as all_of is true of nothing.
        return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    }

    const unsigned char* At() const { return at_; }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

private:
    const unsigned char* at_;
    const unsigned char* end_;
};

bool Inflate(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
{
    // The buffer has exactly the expected size, so a stream that holds more runs out of room and
    // never reaches Z_STREAM_END, however far it would expand.
    out.resize(RecipeStateBytes);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    // zlib declares its input pointer without const by default; inflate only reads through it.
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    // Exactly the state, and the stream ends where the chunk does.
    const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

std::vector<unsigned char> EncodeRecipe(const Recipe& recipe)
{
    std::vector<unsigned char> out = RecipeHead(recipe);
    const std::vector<unsigned char> state = RecipeState(recipe);
    // compressBound is the worst case, so the room suffices. compress2 replaces deflated with the
    // size it used, and the second resize trims to that.
    uLongf deflated = compressBound(static_cast<uLong>(state.size()));
    const std::size_t head = out.size();
    out.resize(head + deflated);
    compress2(out.data() + head, &deflated, state.data(), static_cast<uLong>(state.size()), Z_DEFAULT_COMPRESSION);
    out.resize(head + deflated);
    return out;
}

bool DecodeRecipe(const unsigned char* data, std::size_t size, Recipe& recipe, bool& newer, std::string& error)
{
    newer = false;
    if (size > MostRecipeBytes) {
        error = "its recipe is oversized (" + std::to_string(size) + " bytes)";
        return false;
    }
    Reader in(data, size);
    std::uint32_t format = 0;
    if (!in.Word(format, 1) || format == 0) {
        error = "its recipe is malformed (no format)";
        return false;
    }
    if (format > RecipeFormat) {
        newer = true;
        error = "its recipe has format " + std::to_string(format) + ", from a newer sinecloud; this one reads format " +
                std::to_string(RecipeFormat);
        return false;
    }
    std::uint32_t seed = 0, tries = 0, iteration = 0, frames = 0;
    if (!in.Name(recipe.program) || !in.Name(recipe.variant) || !in.Word(seed) || !in.Word(tries) ||
        !in.Word(iteration, 2) || !in.Word(frames, 2)) {
        error = "its recipe is cut short or malformed (the header)";
        return false;
    }
    // These bounds must hold before anything below uses the values: frames limits the writes into
    // times, and tries has to fit the int it is cast to.
    if (tries == 0 || tries > INT32_MAX || iteration >= IterationsPerFrame || frames == 0 ||
        frames > MostRecipeFrames) {
        error = "its recipe is malformed (tries " + std::to_string(tries) + ", iteration " + std::to_string(iteration) +
                ", frames " + std::to_string(frames) + ")";
        return false;
    }
    recipe.frames = static_cast<int>(frames);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        std::uint32_t bits = 0;
        if (!in.Word(bits)) {
            error = "its recipe is cut short (the frames' times)";
            return false;
        }
        // times[0] belongs to the reset's own frame, which ReplayRecipe restores instead of
        // drawing; drawing starts with times[1].
        recipe.times[frame] = std::bit_cast<float>(bits);
        if (!std::isfinite(recipe.times[frame])) {
            error = "its recipe is malformed (frame " + std::to_string(frame + 1) + "'s time is not finite)";
            return false;
        }
    }
    std::vector<unsigned char> state;
    // The deflated state has no length field: it is all that remains after the times, which is why
    // Inflate also refuses leftover input.
    if (!Inflate(in.At(), in.Left(), state)) {
        error = "its recipe is cut short or damaged (the picture and ring do not inflate to their size)";
        return false;
    }
    recipe.reset = {seed, static_cast<int>(iteration), static_cast<int>(tries)};
    sinecloud::Snapshot& s = recipe.snapshot;
    // Word k lies in bytes 4k to 4k + 3. Each byte is widened before its shift, since a byte of
    // 0x80 or more shifted by 24 would overflow an int.
    const auto word = [&](std::size_t k) {
        return static_cast<std::uint32_t>(state[4 * k]) | static_cast<std::uint32_t>(state[4 * k + 1]) << 8 |
               static_cast<std::uint32_t>(state[4 * k + 2]) << 16 | static_cast<std::uint32_t>(state[4 * k + 3]) << 24;
    };
    std::size_t k = 0;
    for (std::uint32_t& pixel : s.picture)
        pixel = word(k++);
    for (float& sample : s.samples)
        sample = std::bit_cast<float>(word(k++));
    for (std::int32_t& index : s.colourIndices) {
        const std::uint32_t value = word(k++);
        // Compared while unsigned, so a stored -1 reads as 4294967295 and is refused too; 256
        // itself is accepted.
        if (value > 256) {
            error = "its recipe is malformed (a colour index of " + std::to_string(value) + ")";
            return false;
        }
        index = static_cast<std::int32_t>(value);
    }
    // k has passed 76800 pixels and twice 32768 ring entries, so this is word 142336, the last of
    // the state.
    const std::uint32_t writeIndex = word(k);
    if (writeIndex >= RingSize) {
        error = "its recipe is malformed (the ring's next slot " + std::to_string(writeIndex) + ")";
        return false;
    }
    s.writeIndex = static_cast<std::int32_t>(writeIndex);
    return true;
}
