// Command line of sinecloud-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "sinecloud/Core.h"

enum class HashMode { None, EveryFrame, FinalFrame };

// The most frames a poster's run renders while it waits for an attractor.
constexpr int PosterSearchFrames = 100000;

struct RenderOptions {
    int frames = 300;
    bool counterGiven = false;
    std::uint64_t counterStart = 0;
    std::uint64_t counterStep = 0;
    float timeStart = 0;
    float timeStep = StepWithoutCounter;  // the front ends' clock without a counter
    std::string initFrame;
    std::string replay;      // a saved picture whose recipe decides the frames
    bool scaleGiven = false;
    HashMode hashes = HashMode::None;
    std::string png;
    int scale = 1;
    std::string raw;
    std::string video;
    int posterWidth = 0;  // 0: no poster
    int posterHeight = 0;
    std::int64_t iterations = 10000000;
    int depth = 8;
    sinecloud::KernelChoice kernels = sinecloud::KernelChoice::Auto;
    bool help = false;
};

// What this build can write; the options of the rest are neither listed
// nor accepted.
struct BuildFeatures {
    bool png = true;
    bool video = true;
};

// Parses argv[1..]; on bad input returns nothing and sets error to one line
// naming the option and the problem. Options that would do nothing in the
// run asked for are bad input too.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args, std::string& error,
                                                BuildFeatures features = {});

std::string RenderUsage(BuildFeatures features = {});
