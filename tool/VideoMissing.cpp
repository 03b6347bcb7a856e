// A build without FFmpeg's libraries: --video says so.
#include "Video.h"

const bool VideoSupported = false;

bool LoadVideoPlugin(std::string& error)
{
    error = "this build has no video support";
    return false;
}

// Empty, but it must be complete before the destructor below, which destroys the State.
struct VideoWriter::State {};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(std::FILE*, VideoFormat, int, std::string& error)
{
    error = "this build has no video support";
    return false;
}

// Open fails in this build, so a caller that heeds its result does not get this far.
bool VideoWriter::AddFrame(const std::uint32_t*, std::string&) { return false; }

bool VideoWriter::Finish(std::string&) { return false; }
