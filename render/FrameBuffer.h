// The picture the core draws into and the clock it reads: the only two
// things a front end must provide before each RenderFrame.
#pragma once

#include <cstdint>

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int FramePixels = FrameWidth * FrameHeight;
constexpr int FrameBytes = FramePixels * 4;

// Pixel (x, y) is word y * 320 + x; bytes from the least significant up are
// blue, green, red and intensity. The front end owns the memory (a DIB on
// Windows, a zeroed static array elsewhere) and points this at it.
extern std::uint32_t* frameBuffer;

// Units of 1/70 second, set by the front end before every frame.
extern float timeValue;
