#include "FrameSaver.h"

#include <cstdio>
#include <string>

#include "OutputFile.h"
#include "Png.h"
#include "Process.h"
#include "sinecloud/Core.h"

using sinecloud::FramePixels;

namespace {

bool WriteFrame(const char* name, const SavedFrame& frame, std::string& error)
{
    OutputFile file;
    if (!file.Resolve(name, error) || !file.Open(error))
        return false;
    if (!WritePng(file.Stream(), frame.pixels.data(), frame.scale, error)) {
        error = std::string(name) + ": " + error;
        return false;
    }
    return file.Finish(error) && file.Publish(error);
}

// Saves the frame as sinecloud-<seed>-<frames>.png, then prints its name and
// the render tool's command line that draws the same view; a failure is
// one line on stderr.
void Save(const SavedFrame& frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "sinecloud-%08X-%d.png", static_cast<unsigned>(frame.seed), frame.frames);
    std::string error;
    if (!WriteFrame(name, frame, error)) {
        std::fprintf(stderr, "sinecloud: cannot save the frame: %s\n", Printable(error).c_str());
        return;
    }
    std::printf("saved %s\n", name);
    std::printf("sinecloud-render --counter 0x%08X:0 --frames %d --time-start %.9g --time-step %.9g --scale %d "
                "--png sinecloud-%08X-%d-render.png\n",
                static_cast<unsigned>(frame.seed), frame.frames, static_cast<double>(frame.clock.start),
                static_cast<double>(frame.clock.step), frame.scale, static_cast<unsigned>(frame.seed), frame.frames);
    std::fflush(stdout);
}

}  // namespace

void FrameSaver::Request(std::uint64_t serial, std::uint32_t seed, int frames, int scale, ReplayClock clock,
                         const std::uint32_t* pixels)
{
    std::lock_guard lock(mutex_);
    if (lastSerial_ == serial)
        return;
    lastSerial_ = serial;
    if (!next_)
        next_.emplace();
    next_->serial = serial;
    next_->seed = seed;
    next_->frames = frames;
    next_->scale = scale;
    next_->clock = clock;
    next_->pixels.assign(pixels, pixels + FramePixels);
    if (!writer_.joinable())
        writer_ = std::thread([this] { Write(); });
    wake_.notify_one();
}

void FrameSaver::Write()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return next_ || stopping_; });
        if (!next_)
            return;
        const SavedFrame frame = std::move(*next_);
        next_.reset();
        lock.unlock();
        Save(frame);
        lock.lock();
    }
}

FrameSaver::~FrameSaver()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
}
