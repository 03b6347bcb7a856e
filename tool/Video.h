// The frames the tool renders as a video at 30 frames a second, enlarged
// by repeating pixels as --png is: H.264 in MP4, VP9 in WebM, or an
// animated WebP that loops (for pages that show no video), through FFmpeg's
// libraries in the video plugin. The muxer writes into an open file, so
// that the video goes through the tool's temporary file like every other
// output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

enum class VideoFormat { Mp4, WebM, WebP };

// Whether this build writes videos at all.
extern const bool VideoSupported;

// Opens the video plugin, once; false, with error naming it, where it is
// missing or broken.
bool LoadVideoPlugin(std::string& error);

// The format a file name's extension asks for; false for any other.
bool VideoFormatOf(const std::string& name, VideoFormat& format);

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    bool Open(std::FILE* out, VideoFormat format, int scale, std::string& error);
    bool AddFrame(const std::uint32_t* pixels, std::string& error);
    // Flushes the encoder and writes the container's index.
    bool Finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};
