// What every program's main shares: its exit codes, the one-line message
// of a failure, the standard streams a program may be started without,
// and the clocks.
#pragma once

#include <cstdint>
#include <string>

constexpr int ExitFailure = 1;   // the run failed: a display, a compositor, a file
constexpr int ExitBadInput = 2;  // the command line or the environment was refused

// The name every message starts with ("sinecloud-render: ...").
void NameProgram(const char* name);
// Writes "NAME: message" on standard error, control characters shown as
// \xNN, and returns code.
int Fail(int code, const std::string& message);
// The message with control characters shown as \xNN, so that it stays on
// one line whatever a user typed.
std::string Printable(const std::string& text);

// Opens /dev/null on any of descriptors 0 to 2 that is closed, the wrong way
// round so that using it fails, before anything else can take its number.
bool OpenClosedStandardStreams(std::string& error);

// The reason of a failed write, which a failing fwrite leaves in errno.
std::string WriteFailure();

#if !defined(_WIN32)
constexpr std::int64_t NanosecondsPerSecond = 1000000000;
// Nanoseconds on the monotonic clock, and of the processor time the
// process has used.
std::int64_t MonotonicNow();
std::int64_t ProcessorTimeNow();
#endif
