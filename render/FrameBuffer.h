// The picture the core draws into and the clock it reads, which
// sinecloud::DrawFrame sets before each RenderFrame (and the Windows saver
// itself, as its shell always has).
#pragma once

#include <cstdint>

#include "sinecloud/Core.h"

using sinecloud::FrameBytes;
using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

// Pixel (x, y) is word y * 320 + x; bytes from the least significant up are
// blue, green, red and intensity. The front end owns the memory (a DIB on
// Windows, a zeroed static array elsewhere).
extern std::uint32_t* frameBuffer;

// Units of 1/70 second.
extern float timeValue;
