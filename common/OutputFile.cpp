// Output files that never clobber: see OutputFile.h. The awkward parts are
// here once: following links to the real target, telling regular files
// from devices, the exclusive temporary name, and the signal handler that
// removes it.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The temporary files of this run, for the signal handler: it may only
// read static memory and call unlink.
constexpr int MaxPending = 4;
constexpr std::size_t MaxPath = 4096;
struct Pending {
    volatile std::sig_atomic_t used;
    char path[MaxPath];
};
Pending pending[MaxPending];

#if defined(_WIN32)
constexpr int EndingSignals[] = {SIGINT, SIGTERM};
template <class Each>
void ForEachEndingSignal(Each each)
{
    for (const int signal : EndingSignals)
        each(signal);
}
// No signal masks here; the window for a missed file is one system call.
struct SignalBlock {
    SignalBlock() {}
};
int SyncFile(int fd) { return _commit(fd); }
int RemoveFile(const char* path) { return _unlink(path); }
#else
// Every signal whose default action ends the process, but the two that
// cannot be caught.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#if defined(SIGSTKFLT)
                                 SIGSTKFLT,
#endif
#if defined(SIGPWR)
                                 SIGPWR,
#endif
};
template <class Each>
void ForEachEndingSignal(Each each)
{
    for (const int signal : EndingSignals)
        each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        each(signal);
}

sigset_t EndingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    ForEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
    return set;
}

// Holds the ending signals back while a temporary name is created or given
// up, so that the handler never misses a file nor removes a renamed one.
class SignalBlock {
public:
    SignalBlock()
    {
        const sigset_t set = EndingSignalSet();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t previous_;
};
int SyncFile(int fd) { return fsync(fd); }
int RemoveFile(const char* path) { return unlink(path); }
#endif

// Raised again on return, once the handler's mask is lifted.
void OnEndingSignal(int signal)
{
    for (Pending& file : pending)
        if (file.used)
            RemoveFile(file.path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string Reason(int error) { return std::strerror(error); }

// Where a name leads, found as the kernel's lookup finds it: component by
// component from the root or the working folder, each symbolic link
// replaced by its target where it stands, and ".." the parent of the folder
// actually reached (so "missing/../x" fails as it does for open).
struct Lookup {
    fs::path path;     // links followed; a new file's name does not exist yet
    bool exists = false;
    int stream = -1;   // one of the process's own descriptors, reached by /proc/self/fd/N and the like
};

#if !defined(_WIN32)
// Whether folder is this process's (or one of its threads') descriptor folder.
bool IsOwnDescriptorFolder(const fs::path& folder)
{
    const std::string own = "/proc/" + std::to_string(getpid());
    const std::string text = folder.string();
    if (text == own + "/fd")
        return true;
    const std::string task = own + "/task/";
    return text.size() > task.size() + 3 && text.rfind(task, 0) == 0 && text.ends_with("/fd") &&
           text.find_first_not_of("0123456789", task.size()) == text.size() - 3;
}

int DescriptorNumber(const fs::path& part)
{
    const std::string text = part.string();
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}
#endif

bool LookUp(const std::string& name, Lookup& found, int& reason)
{
    std::error_code code;
    const fs::path start = fs::absolute(name, code);
    if (code) {
        reason = code.value();
        return false;
    }
    fs::path at = start.root_path();
    std::vector<fs::path> rest;  // what is left, the next part last
    const auto push = [&](const fs::path& path) {
        const fs::path relative = path.relative_path();
        std::vector<fs::path> parts(relative.begin(), relative.end());
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    // A slash at the end asks for a folder.
    const auto onlySlashes = [&] {
        for (const fs::path& part : rest)
            if (!part.empty())
                return false;
        return true;
    };
    push(start);
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = rest.back();
        rest.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        const fs::file_status status = fs::symlink_status(next, code);
        if (status.type() == fs::file_type::not_found) {
            if (!rest.empty()) {
                reason = onlySlashes() ? EISDIR : ENOENT;
                return false;
            }
            found.path = next;
            return true;
        }
        if (code) {
            reason = code.value();
            return false;
        }
        if (fs::is_symlink(status)) {
#if !defined(_WIN32)
            if (rest.empty() && IsOwnDescriptorFolder(at) && DescriptorNumber(part) >= 0) {
                found.stream = DescriptorNumber(part);
                if (fcntl(found.stream, F_GETFD) < 0) {
                    reason = ENOENT;
                    return false;
                }
                found.exists = true;
                return true;
            }
#endif
            if (++links > 40) {
                reason = ELOOP;
                return false;
            }
            const fs::path link = fs::read_symlink(next, code);
            if (code) {
                reason = code.value();
                return false;
            }
            if (link.is_absolute())
                at = link.root_path();
            push(link);
            continue;
        }
        if (fs::is_directory(status)) {
            at = next;
            continue;
        }
        if (!rest.empty()) {
            reason = ENOTDIR;
            return false;
        }
        found.path = next;
        found.exists = true;
        return true;
    }
    // The name ends in a folder.
    reason = EISDIR;
    return false;
}

}  // namespace

void InstallOutputSignalHandlers()
{
#if defined(_WIN32)
    ForEachEndingSignal([](int signal) { std::signal(signal, OnEndingSignal); });
#else
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_mask = EndingSignalSet();
    ForEachEndingSignal([&](int signal) {
        // A signal the parent left ignored (nohup, trap '', a shell's
        // background job) stays ignored: that is how a user asks a run to
        // go on. One that something else already handles (a sanitizer's
        // faults) is left to it.
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        const bool own = (previous.sa_flags & SA_SIGINFO) == 0 &&
                         (previous.sa_handler == SIG_DFL || previous.sa_handler == OnEndingSignal);
        if (!own)
            return;
        // A closed pipe and the file size limit are failed writes, reported
        // as such (EPIPE, EFBIG) with the output's name, not a silent end.
        if (signal == SIGPIPE || signal == SIGXFSZ) {
            std::signal(signal, SIG_IGN);
            return;
        }
        sigaction(signal, &action, nullptr);
    });
#endif
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Identify(int fd, const char* path)
{
    struct stat info {};
    if ((fd >= 0 ? fstat(fd, &info) : stat(path, &info)) != 0)
        return false;
    exists_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    mode_ = info.st_mode & 07777;
    owner_ = info.st_uid;
    group_ = info.st_gid;
    direct_ = !S_ISREG(info.st_mode);
    directory_ = S_ISDIR(info.st_mode);
#if !defined(_WIN32)
    struct stat null {};
    nullDevice_ = S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && null.st_rdev == info.st_rdev;
#endif
    return true;
}

bool OutputFile::Resolve(const std::string& name, std::string& error)
{
    name_ = name;
    Lookup found;
    int reason = 0;
    if (name == "-") {
        found.stream = 1;
    } else if (!LookUp(name, found, reason)) {
        error = name + ": " + Reason(reason);
        return false;
    }
    // One of the process's own streams is written where it stands, at its
    // own position: never replaced, never opened anew.
    if (found.stream >= 0) {
        streamFd_ = found.stream;
        direct_ = true;
        Identify(found.stream, nullptr);
        direct_ = true;
        return true;
    }
    // A regular file is replaced where it really lives, links resolved; a
    // new one is created there; a device or FIFO is opened and written.
    target_ = found.path.string();
    if (!found.exists)
        return true;
    if (!Identify(-1, target_.c_str())) {
        error = name + ": " + Reason(errno);
        return false;
    }
    if (directory_) {
        error = name + ": " + Reason(EISDIR);
        return false;
    }
#if !defined(_WIN32)
    // Replacing needs only the folder's permission, yet the target is what
    // the user asked to change: refused where writing it would be.
    if (!direct_ && access(target_.c_str(), W_OK) != 0) {
        error = name + ": " + Reason(errno);
        return false;
    }
#endif
    return true;
}

bool OutputFile::SameFileAs(const OutputFile& other) const
{
    if (streamFd_ >= 0 && streamFd_ == other.streamFd_)
        return true;
    if (nullDevice_ && other.nullDevice_)
        return false;  // nothing written there can spoil the other
#if !defined(_WIN32)
    if (exists_ && other.exists_)
        return device_ == other.device_ && inode_ == other.inode_;
#endif
    // Windows has no inode numbers: the resolved name stands for the file.
    return exists_ == other.exists_ && target_ == other.target_;
}

bool OutputFile::IsStandardOutput() const
{
    if (streamFd_ == 1)
        return true;
#if defined(_WIN32)
    return false;
#else
    struct stat out {};
    return exists_ && !nullDevice_ && fstat(1, &out) == 0 && out.st_dev == device_ && out.st_ino == inode_;
#endif
}

bool OutputFile::Open(std::string& error)
{
    if (streamFd_ == 1) {
        stream_ = stdout;
        return true;
    }
    if (direct_) {
        // A device, a FIFO or an open stream takes the bytes as they come.
        const int fd = streamFd_ >= 0 ? dup(streamFd_)
                                       : open(target_.c_str(), O_WRONLY
#if !defined(_WIN32)
                                                                   | O_NOCTTY
#endif
                                         );
        if (fd < 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
            error = name_ + ": " + Reason(errno);
            if (fd >= 0)
                close(fd);
            return false;
        }
        return true;
    }
    // A short name of its own, so that a long target name still fits, in the
    // target's folder, so that the rename stays on one file system.
    const fs::path folder = fs::path(target_).parent_path();
    const std::string pattern = (folder.empty() ? fs::path(".") : folder).string() + "/.sinecloud-XXXXXX";
    if (pattern.size() >= MaxPath) {
        error = name_ + ": " + Reason(ENAMETOOLONG);
        return false;
    }
    int fd = -1;
    {
        const SignalBlock block;
        for (slot_ = 0; slot_ < MaxPending && pending[slot_].used; ++slot_) {
        }
        if (slot_ == MaxPending) {
            slot_ = -1;
            error = name_ + ": too many outputs";
            return false;
        }
        std::memcpy(pending[slot_].path, pattern.c_str(), pattern.size() + 1);
        fd = mkstemp(pending[slot_].path);
        if (fd < 0) {
            error = name_ + ": " + Reason(errno);
            slot_ = -1;
            return false;
        }
        pending[slot_].used = 1;
        temporary_ = pending[slot_].path;
    }
#if !defined(_WIN32)
    // mkstemp makes the file private and the user's; the result gets the
    // owner and group the target has, where this process may give them,
    // and its mode, or a new file's usual ones.
    if (exists_ && fchown(fd, owner_, group_) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), group_);
    mode_t mode = static_cast<mode_t>(mode_);
    if (!exists_) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
#endif
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        error = name_ + ": " + Reason(errno);
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Finish(std::string& error)
{
    errno = 0;
    if (streamFd_ == 1) {
        stream_ = nullptr;
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            error = "standard output: " + Reason(errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
    bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (written && !direct_)
        written = SyncFile(fileno(stream_)) == 0;
    int reason = errno;
    if (std::fclose(stream_) != 0 && written) {
        written = false;
        reason = errno;
    }
    stream_ = nullptr;
    if (!written) {
        error = name_ + ": " + Reason(reason != 0 ? reason : EIO);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Publish(std::string& error)
{
    if (slot_ < 0)
        return true;
    const SignalBlock block;
    std::error_code code;
    fs::rename(temporary_, target_, code);
    if (code) {
        error = name_ + ": " + code.message();
        Discard();
        return false;
    }
    pending[slot_].used = 0;
    slot_ = -1;
    temporary_.clear();
    return true;
}

void OutputFile::Discard()
{
    if (stream_ != nullptr && stream_ != stdout)
        std::fclose(stream_);
    stream_ = nullptr;
    if (slot_ >= 0) {
        const SignalBlock block;
        RemoveFile(temporary_.c_str());
        pending[slot_].used = 0;
        slot_ = -1;
    }
}
