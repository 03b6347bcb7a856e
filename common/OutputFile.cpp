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
// No signal masks here; the window for a missed file is one system call.
struct SignalBlock {
    SignalBlock() {}
};
int SyncFile(int fd) { return _commit(fd); }
int RemoveFile(const char* path) { return _unlink(path); }
#else
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the ending signals back while a temporary name is created or given
// up, so that the handler never misses a file nor removes a renamed one.
class SignalBlock {
public:
    SignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : EndingSignals)
            sigaddset(&set, signal);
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

void OnEndingSignal(int signal)
{
    for (Pending& file : pending)
        if (file.used)
            RemoveFile(file.path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string Reason(int error) { return std::strerror(error); }

// Follows symbolic links to the name the bytes really go to; a dangling
// link leads to the name it points at, which is then created.
bool FollowLinks(const std::string& name, fs::path& target, std::string& error)
{
    fs::path path = name;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(path, code);
        if (!fs::is_symlink(status)) {
            target = path;
            return true;
        }
        const fs::path link = fs::read_symlink(path, code);
        if (code) {
            error = code.message();
            return false;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    error = Reason(ELOOP);
    return false;
}

}  // namespace

std::string Printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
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

void OpenClosedStandardStreams()
{
#if !defined(_WIN32)
    // The lowest free number is taken: each opening fills the closed one.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1)
            return;
#endif
}

void InstallOutputSignalHandlers()
{
    for (const int signal : EndingSignals) {
#if defined(_WIN32)
        std::signal(signal, OnEndingSignal);
#else
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : EndingSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
#endif
    }
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Resolve(const std::string& name, std::string& error)
{
    name_ = name;
    if (name == "-") {
        direct_ = true;
#if !defined(_WIN32)
        struct stat out {};
        if (fstat(1, &out) == 0) {
            exists_ = true;
            device_ = out.st_dev;
            inode_ = out.st_ino;
        }
#endif
        return true;
    }
    // stat follows every link, the kernel's own /proc/self/fd ones too.
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = name + ": " + Reason(errno);
            return false;
        }
        // A new file, or a dangling link to one: it will be created where
        // the link points, and that absolute name is its identity.
        fs::path target;
        if (!FollowLinks(name, target, error)) {
            error = name + ": " + error;
            return false;
        }
        if (!target.has_filename()) {
            error = name + ": " + Reason(EISDIR);
            return false;
        }
        std::error_code code;
        const fs::path absolute = fs::weakly_canonical(fs::absolute(target, code), code);
        target_ = code ? target.string() : absolute.string();
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        error = name + ": " + Reason(EISDIR);
        return false;
    }
    exists_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    mode_ = info.st_mode & 07777;
    direct_ = !S_ISREG(info.st_mode);
    // A regular file is replaced where it really lives, links resolved; a
    // device or FIFO is opened by the name given.
    std::error_code code;
    target_ = direct_ ? name : fs::canonical(name, code).string();
    if (code) {
        error = name + ": " + code.message();
        return false;
    }
#if !defined(_WIN32)
    struct stat null {};
    nullDevice_ = S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && null.st_rdev == info.st_rdev;
#endif
    return true;
}

bool OutputFile::SameFileAs(const OutputFile& other) const
{
    if (name_ == "-" && other.name_ == "-")
        return true;
    if (nullDevice_ && other.nullDevice_)
        return false;  // nothing written there can spoil the other
#if !defined(_WIN32)
    if (exists_ && other.exists_)
        return device_ == other.device_ && inode_ == other.inode_;
#endif
    // Windows has no inode numbers: the canonical name stands for the file.
    return exists_ == other.exists_ && target_ == other.target_;
}

bool OutputFile::IsStandardOutput() const
{
    if (name_ == "-")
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
    if (name_ == "-") {
        stream_ = stdout;
        return true;
    }
    if (direct_) {
        // A device or FIFO takes the bytes as they come; it is never replaced.
        const int fd = open(target_.c_str(), O_WRONLY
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
    // mkstemp makes the file private; the result gets the mode the target
    // has, or a new file's usual one.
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
    if (name_ == "-") {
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
