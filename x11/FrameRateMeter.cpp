/*
 * Turns the wall and processor readings passed in with each frame into a line of text, rewritten
 * when a second or more has passed since the interval began.
 */
#include "FrameRateMeter.h"

#include <cstdio>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1000000000;

}  // namespace

FrameRateMeter::FrameRateMeter(std::int64_t wallNanoseconds, std::int64_t cpuNanoseconds)
    : wallStart_(wallNanoseconds), cpuStart_(cpuNanoseconds)
{
}

void FrameRateMeter::CountFrame(std::int64_t wallNanoseconds, std::int64_t cpuNanoseconds)
{
    ++frames_;
    const std::int64_t wall = wallNanoseconds - wallStart_;
    if (wall < NanosecondsPerSecond)
        return;
    const double seconds = static_cast<double>(wall) / NanosecondsPerSecond;
    char text[64];
    // 45 frames in 1.5 s of wall time using 0.3 s of processor time give "30.0 fps, 20% of a
    // core".
    std::snprintf(text, sizeof text, "%.1f fps, %.0f%% of a core", frames_ / seconds,
                  100.0 * static_cast<double>(cpuNanoseconds - cpuStart_) / static_cast<double>(wall));
    text_ = text;
    wallStart_ = wallNanoseconds;
    cpuStart_ = cpuNanoseconds;
    frames_ = 0;
}
