// Files and lines the render tool produces from a finished picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// FNV-1a 64 over the picture's bytes in memory order.
std::uint64_t HashFrame(const std::uint32_t* pixels);

// An output written under a temporary name and renamed into place on
// Commit, so that a failed run never leaves a partial file behind.
class PendingFile {
public:
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Open(std::string& error);
    std::FILE* Stream() const { return stream_; }
    bool Commit(std::string& error);

private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

bool WriteRaw(std::FILE* out, const std::uint32_t* pixels);
bool WritePng(std::FILE* out, const std::uint32_t* pixels, int scale, std::string& error);
bool ReadInitFrame(const std::string& path, std::uint32_t* pixels, std::string& error);
