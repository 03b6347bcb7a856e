// The files the front ends write (the render tool's outputs, the X11
// program's saved frames), written so that nothing is clobbered: a
// regular file (or a new name) through a uniquely named temporary file in
// the same folder, renamed over the target only when the run succeeds,
// keeping its owner, group and mode where it can; a device or FIFO written
// directly, never replaced; "-", /dev/stdout, /dev/fd/N, /proc/self/fd/N
// (the process's own open streams) written to that stream where it stands.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Resolves the name as the kernel would (following symbolic links)
    // without creating anything, so that collisions can be refused before
    // any output; an existing file the user could not write is refused.
    bool Resolve(const std::string& name, std::string& error);
    // Whether two resolved outputs are the same file, or this one is where
    // standard output goes (a null device excepted).
    bool SameFileAs(const OutputFile& other) const;
    bool IsStandardOutput() const;
    // Whether the name leads to something written in place (a device, a
    // FIFO, an open stream) rather than a regular file or a new name.
    bool WrittenInPlace() const { return direct_; }

    // Creates the temporary file, or opens the target that is written in
    // place; the temporary file is removed by any failure, by destruction
    // and by every signal that ends the process.
    bool Open(std::string& error);
    std::FILE* Stream() const { return stream_; }
    // Flushes, syncs and closes the file; then, once every output of the
    // run is finished, Publish renames a temporary file over its target.
    bool Finish(std::string& error);
    bool Publish(std::string& error);

private:
    std::string name_;      // as the user gave it, for messages
    std::string target_;    // where the bytes end up, links followed
    std::string temporary_;
    bool direct_ = false;   // written in place: a device, a FIFO, a stream
    int streamFd_ = -1;     // the process's own descriptor the name is, if any
    bool exists_ = false;
    bool directory_ = false;
    unsigned long long device_ = 0, inode_ = 0;
    unsigned mode_ = 0;
    unsigned owner_ = 0, group_ = 0;
    bool nullDevice_ = false;
    int slot_ = -1;
    std::FILE* stream_ = nullptr;

    bool Identify(int fd, const char* path);
    void Discard();
};

// Removes the temporary files on the signals that end a run, then lets the
// signal end the process as it would have.
void InstallOutputSignalHandlers();

