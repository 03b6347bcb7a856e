// The -fps line: frames a second and the share of one core, over the last
// second or so. No Xlib and no clock of its own: it is given the readings.
#pragma once

#include <cstdint>
#include <string>

class FrameRateMeter {
public:
    FrameRateMeter(std::int64_t wallNanoseconds, std::int64_t cpuNanoseconds);
    // Counts a frame; the text changes once a second has passed.
    void CountFrame(std::int64_t wallNanoseconds, std::int64_t cpuNanoseconds);
    const std::string& Text() const { return text_; }

private:
    std::int64_t wallStart_, cpuStart_;
    int frames_ = 0;
    std::string text_;
};
