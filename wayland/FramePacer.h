// The frame loop's pacing, for the saver and the lock: the core draws one
// frame when an output asks for one, at most one every delay; every output
// shows that same picture.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "LayerClient.h"
#include "RenderFrame.h"

constexpr std::int64_t NanosecondsPerSecond = 1000000000;
// The longest wait for an output's frame request without a look at the
// quit flag (or in the lock, at the password check).
constexpr int LongestWaitMilliseconds = 250;

inline std::int64_t Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
}

// Sleeps until the deadline on the monotonic clock, or less when a signal
// comes.
inline void SleepUntil(std::int64_t deadline)
{
    const timespec until{static_cast<time_t>(deadline / NanosecondsPerSecond),
                         static_cast<long>(deadline % NanosecondsPerSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

class FramePacer {
public:
    FramePacer(std::uint32_t* pixels, long delayMicroseconds) : pixels_(pixels), delay_(delayMicroseconds * 1000)
    {
        frameBuffer = pixels;
    }

    // How long the next Dispatch may wait.
    int WaitMilliseconds(const LayerClient& client) const { return client.WantsFrame() ? 0 : LongestWaitMilliseconds; }

    // After a Dispatch: draws and shows a frame if an output wants one and
    // its time has come, then sleeps until the next one's; or only sleeps
    // if it has not come.
    void Step(LayerClient& client)
    {
        const std::int64_t now = Now();
        if (!client.WantsFrame())
            return;
        if (now < deadline_) {
            SleepUntil(deadline_);
            return;
        }
        timeValue = NextTimeValue(clock_, now, NanosecondsPerSecond, timeValue);
        RenderFrame();
        client.Present(pixels_);
        // Paced from the start of each frame; a late frame does not try to
        // catch up. The frame's callbacks and other events wait for the
        // next one, so that a frame costs one wake-up.
        deadline_ = std::max(deadline_ + delay_, now);
        SleepUntil(deadline_);
    }

private:
    std::uint32_t* pixels_;
    std::int64_t delay_;
    std::int64_t deadline_ = Now();
    FrameClock clock_;
};
