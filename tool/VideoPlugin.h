// What the tool and its video plugin share: the plugin's one exported
// function gives its calls, which take frames of RGB bytes (red first, rows
// of width * 3 bytes) and say what failed in the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Video.h"

// Raised whenever the calls change, so that a plugin of another build is
// refused rather than called wrongly.
constexpr int VideoPluginVersion = 1;

struct VideoPluginCalls {
    int version;
    // The encoder writing into out, or nullptr.
    void* (*open)(std::FILE* out, int format, int width, int height, char* error, std::size_t errorSize);
    bool (*addFrame)(void* encoder, const std::uint8_t* rgb, char* error, std::size_t errorSize);
    // Flushes the encoder and writes the container's index.
    bool (*finish)(void* encoder, char* error, std::size_t errorSize);
    void (*close)(void* encoder);
};

constexpr const char* VideoPluginEntry = "SinecloudVideoPlugin";
extern "C" const VideoPluginCalls* SinecloudVideoPlugin();
