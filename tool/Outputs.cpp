// The frame's hash, the raw frame and the init-frame reader. Pixel words are
// serialised byte by byte, so files are the same on any host byte order.
#include "Outputs.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "Process.h"
#include "sinecloud/Core.h"

using sinecloud::FrameBytes;
using sinecloud::FramePixels;

namespace {

// Puts each word's lowest byte first: 0x00112233 becomes 33 22 11 00. The caller provides room for
// FrameBytes bytes.
void WordsToBytes(const std::uint32_t* pixels, unsigned char* bytes)
{
    for (int i = 0; i < FramePixels; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(pixels[i] >> (8 * k));
}

// Reads errno, so call it before anything else can change it.
std::string Describe(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

// Takes bytes in the order WordsToBytes writes them, so the result equals FNV-1a 64 of WriteRaw's
// output. The product wraps modulo 2^64.
std::uint64_t HashFrame(const std::uint32_t* pixels)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < FramePixels; ++i)
        for (int k = 0; k < 4; ++k) {
            hash ^= (pixels[i] >> (8 * k)) & 255u;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

bool WriteRaw(std::FILE* out, const std::uint32_t* pixels, std::string& error)
{
    std::vector<unsigned char> bytes(FrameBytes);
    WordsToBytes(pixels, bytes.data());
    errno = 0;
    // Success means the stream took every byte; buffered data can still fail at a later flush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size())
        return true;
    error = WriteFailure();
    return false;
}

bool ReadInitFrame(const std::string& path, std::uint32_t* pixels, std::string& error)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = Describe(path);
        return false;
    }
    // The spare byte exposes files that are too long: they give 307201 bytes, not 307200.
    std::vector<unsigned char> bytes(FrameBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    // Must be asked before fclose ends the stream; a short count alone could just mean end of
    // file.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed || got != static_cast<std::size_t>(FrameBytes)) {
        error = path + (failed ? ": read failed" : ": must be exactly 307200 bytes (320 x 240 words)");
        return false;
    }
    // Reverses WordsToBytes. Failures return earlier, leaving pixels untouched.
    for (int i = 0; i < FramePixels; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word |= static_cast<std::uint32_t>(bytes[4 * i + k]) << (8 * k);
        pixels[i] = word;
    }
    return true;
}
