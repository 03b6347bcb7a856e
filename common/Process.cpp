/*
 * Turns failures into one-line messages with an exit code, fills closed standard descriptors and
 * reads the POSIX clocks. Fail sends its message through Printable on the way to standard error,
 * under the name NameProgram last set.
 */
#include "Process.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Only the pointer is kept, so the string given to NameProgram must outlive every later Fail.
const char* programName = "sinecloud";

}  // namespace

void NameProgram(const char* name) { programName = name; }

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, Printable(message).c_str());
    return code;
}

std::string Printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; unsigned, UTF-8 passes unchanged, while a newline becomes \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string WriteFailure() { return errno != 0 ? std::strerror(errno) : "write failed"; }

bool OpenClosedStandardStreams(std::string& error)
{
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // Open the wrong way round, so that using it fails as the closed
        // descriptor would have; the lower ones are open, so it is fd.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            error = std::string("/dev/null in place of a closed standard descriptor: ") + std::strerror(errno);
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
#else
    (void)error;
#endif
    return true;
}

#if !defined(_WIN32)
namespace {

std::int64_t Nanoseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // Widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(ts.tv_sec) * NanosecondsPerSecond + ts.tv_nsec;
}

}  // namespace

std::int64_t MonotonicNow() { return Nanoseconds(CLOCK_MONOTONIC); }

std::int64_t ProcessorTimeNow() { return Nanoseconds(CLOCK_PROCESS_CPUTIME_ID); }
#endif
