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
    if (!file.Resolve(name, error))
        return false;
    // A save is a new picture beside the others: a FIFO or a device at its
    // name would hold the writer (and the program's end) until read.
    if (file.WrittenInPlace()) {
        error = std::string(name) + ": not a regular file";
        return false;
    }
    if (!file.Open(error))
        return false;
    if (!WritePng(file.Stream(), frame.pixels.data(), frame.scale, error, EncodeRecipe(*frame.recipe))) {
        error = std::string(name) + ": " + error;
        return false;
    }
    return file.Finish(error) && file.Publish(error);
}

// Saves the frame under SavedPictureName, then prints its name and
// the render tool's command line that draws it again from its recipe; a
// failure is one line on stderr.
void Save(const SavedFrame& frame)
{
    const std::string name = SavedPictureName(*frame.recipe);
    std::string error;
    if (!WriteFrame(name.c_str(), frame, error)) {
        std::fprintf(stderr, "sinecloud: cannot save the frame: %s\n", Printable(error).c_str());
        return;
    }
    const std::string stem = name.substr(0, name.size() - 4);  // without ".png"
    std::printf("saved %s\n", name.c_str());
    std::printf("sinecloud-render --replay %s --png %s-render.png\n", name.c_str(), stem.c_str());
    std::fflush(stdout);
}

}  // namespace

void FrameSaver::Request(std::uint64_t serial, int scale, const Recipe& recipe, const std::uint32_t* pixels)
{
    std::lock_guard lock(mutex_);
    if (lastSerial_ == serial)
        return;
    lastSerial_ = serial;
    if (!next_)
        next_.emplace();
    next_->serial = serial;
    next_->scale = scale;
    if (!next_->recipe)
        next_->recipe = std::make_unique<Recipe>();
    *next_->recipe = recipe;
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
