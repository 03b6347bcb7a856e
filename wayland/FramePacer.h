// The frame loop's pacing, for the saver and the lock: the core draws one
// frame when an output asks for one, at most one every delay; every output
// shows that same picture.
#pragma once

#include <algorithm>
#include <cstdint>

#include "FrameClock.h"
#include "LayerClient.h"
#include "Process.h"
#include "sinecloud/Core.h"

// The longest wait for events without a look at the quit flag (or in the
// lock, at the password check).
constexpr int LongestWaitMilliseconds = 250;

class FramePacer {
public:
    FramePacer(std::uint32_t* pixels, long delayMicroseconds) : pixels_(pixels), delay_(delayMicroseconds * 1000) {}

    // How long to wait for events: until the next frame's deadline once an
    // output wants one, rounded up to whole milliseconds so that it is not
    // woken early, and never longer than the longest wait.
    int WaitMilliseconds(const LayerClient& client) const
    {
        if (!client.WantsFrame())
            return LongestWaitMilliseconds;
        const std::int64_t now = MonotonicNow();
        if (now >= deadline_)
            return 0;
        const std::int64_t nanoseconds = deadline_ - now;
        return static_cast<int>(std::min<std::int64_t>((nanoseconds + 999999) / 1000000, LongestWaitMilliseconds));
    }

    // After a wait for events: draws and shows a frame if an output wants
    // one and its time has come.
    void Step(LayerClient& client)
    {
        const std::int64_t now = MonotonicNow();
        if (!client.WantsFrame() || now < deadline_)
            return;
        time_ = NextTimeValue(clock_, now, NanosecondsPerSecond, time_);
        sinecloud::DrawFrame(pixels_, time_);
        client.Present(pixels_);
        // Paced from the start of each frame; a late frame does not try to
        // catch up.
        deadline_ = std::max(deadline_ + delay_, now);
    }

private:
    std::uint32_t* pixels_;
    std::int64_t delay_;
    std::int64_t deadline_ = MonotonicNow();
    FrameClock clock_;
    float time_ = 0;
};
