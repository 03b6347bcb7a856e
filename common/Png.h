// The picture as an RGB PNG, enlarged by repeating pixels: the render
// tool's --png and the X11 program's saved frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Whether this build writes PNG files at all.
extern const bool PngSupported;

// Writes the 320 x 240 words, each scale x scale times, with the recipe
// chunk's data before the picture unless it is empty; on failure sets
// error to the system's reason.
bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error,
              const std::vector<unsigned char>& recipe = {});

// What a PNG file holds for the render tool: its size and its recipe
// chunk's data, if it has one (oversized: one too large to be read).
struct PngRecipe {
    int width = 0, height = 0;
    bool found = false;
    bool oversized = false;
    std::vector<unsigned char> data;
};

// Reads the PNG file whole, under libpng's checks (the chunks' CRCs
// included), keeping its recipe; false, with error set to one line, if it
// is not a PNG file that reads to its end.
bool ReadPngRecipe(const std::string& path, PngRecipe& png, std::string& error);

// An RGB PNG of any size, 8 or 16 bits a channel, its rows already in
// memory: row(y) is width * 3 samples, big-endian pairs of bytes at 16
// bits. Compressed for speed rather than size: it is for pictures of up
// to hundreds of megabytes.
bool WritePngImage(std::FILE* out, int width, int height, int depth, const std::function<const unsigned char*(int y)>& row,
                   std::string& error);
