// The frames that s saves, written by a thread of their own so that the
// picture never waits for a PNG to be compressed and synced: a press copies
// the frame on show, a frame is saved at most once, and presses that come
// while a file is being written are combined into one save of the newest.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Recipe.h"

struct SavedFrame {
    std::uint64_t serial;            // the frame's number since the start
    int scale;
    std::unique_ptr<Recipe> recipe;  // what drew it, which the PNG carries
    std::vector<std::uint32_t> pixels;
};

class FrameSaver {
public:
    FrameSaver() = default;
    // Writes what was asked for before it returns.
    ~FrameSaver();
    FrameSaver(const FrameSaver&) = delete;
    FrameSaver& operator=(const FrameSaver&) = delete;

    // Asks for the frame to be saved, unless it already was; a request not
    // yet begun is replaced by the newer frame.
    void Request(std::uint64_t serial, int scale, const Recipe& recipe, const std::uint32_t* pixels);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<SavedFrame> next_;
    std::optional<std::uint64_t> lastSerial_;
    bool stopping_ = false;
    std::thread writer_;

    void Write();
};
