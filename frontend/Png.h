// The picture as an RGB PNG, enlarged by repeating pixels: the render
// tool's --png and the X11 program's saved frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes the 320 x 240 words, each scale x scale times; on failure sets
// error to the system's reason.
bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error);
