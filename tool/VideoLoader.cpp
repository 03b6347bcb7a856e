// --video through the plugin that links FFmpeg, opened only when a run asks
// for a video: beside the tool in the build tree, else where the package
// installs it, found from the tool's own path.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Stretch.h"
#include "VideoPlugin.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FramePixels;
using sinecloud::FrameWidth;

const bool VideoSupported = true;

namespace {

constexpr const char* PluginName = "sinecloud-video.so";
constexpr std::size_t ErrorSize = 256;

// Set once, after the version check, and kept for the rest of the process: later loads return
// early, and each encoder is driven and closed through it.
const VideoPluginCalls* plugin = nullptr;

// The tool's own path: from /proc, or where /proc is not mounted (a chroot)
// the path it was started by, with its links resolved.
std::string ToolFolder()
{
    std::vector<char> path(4096);
    // readlink writes no terminating zero, so the returned length alone says where the path ends.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    std::string tool;
    if (length > 0) {
        tool.assign(path.data(), static_cast<std::size_t>(length));
    } else if (const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN)); started != nullptr) {
        if (char* real = realpath(started, nullptr); real != nullptr) {
            tool = real;
            std::free(real);
        }
    }
    const std::size_t slash = tool.find_last_of('/');
    // "/opt/bin/tool" gives "/opt/bin"; "/tool" gives an empty folder, which still joins to "/"
    // plus the plugin's name. An unknown path falls back to the current folder.
    return slash == std::string::npos ? "." : tool.substr(0, slash);
}

}  // namespace

bool LoadVideoPlugin(std::string& error)
{
    if (plugin != nullptr)
        return true;
    const std::string folder = ToolFolder();
    std::string path = folder + "/" + PluginName;
    if (access(path.c_str(), F_OK) != 0)
        path = folder + "/" SINECLOUD_PLUGIN_FOLDER "/" + PluginName;
    // Tests whichever path was chosen last, so a missing plugin is reported at its installed
    // place, not beside the tool.
    if (access(path.c_str(), F_OK) != 0) {
        error = "--video needs the video plugin " + path + ", which is missing";
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here with a message, not in the middle of a run.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* reason = dlerror();
        error = "--video needs the video plugin " + path + ": " + (reason != nullptr ? reason : "it does not load");
        return false;
    }
    const auto entry = reinterpret_cast<const VideoPluginCalls* (*)()>(dlsym(library, VideoPluginEntry));
    const VideoPluginCalls* calls = entry != nullptr ? entry() : nullptr;
    // The version is compared before any function pointer is used, as another build's table may be
    // laid out differently.
    if (calls == nullptr || calls->version != VideoPluginVersion) {
        error = "--video: " + path + " is not this build's video plugin";
        dlclose(library);
        return false;
    }
    plugin = calls;
    return true;
}

struct VideoWriter::State {
    void* encoder = nullptr;
    int scale = 1;
    std::vector<std::uint8_t> rgb;
    char error[ErrorSize] = {};

    // An encoder exists only after Open has loaded the plugin, so the pointer is set whenever
    // close is called.
    ~State()
    {
        if (encoder != nullptr)
            plugin->close(encoder);
    }
};

VideoWriter::VideoWriter() : state_(std::make_unique<State>()) {}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::Open(std::FILE* out, VideoFormat format, int scale, std::string& error)
{
    State& s = *state_;
    if (!LoadVideoPlugin(error))
        return false;
    s.scale = scale;
    // One enlarged frame, reused for each AddFrame: scale 2 needs 4 times the pixels, at 3 bytes
    // each. The cast comes first so that the product is computed as size_t.
    s.rgb.resize(static_cast<std::size_t>(FramePixels) * scale * scale * 3);
    s.encoder = plugin->open(out, static_cast<int>(format), FrameWidth * scale, FrameHeight * scale, s.error, ErrorSize);
    if (s.encoder == nullptr)
        error = s.error;
    return s.encoder != nullptr;
}

// Needs a successful Open, which sets the scale, the buffer and the encoder used here.
bool VideoWriter::AddFrame(const std::uint32_t* pixels, std::string& error)
{
    State& s = *state_;
    const std::size_t row = static_cast<std::size_t>(FrameWidth) * s.scale * 3;
    // Enlarged by repeating pixels, as the PNG is.
    for (int y = 0; y < FrameHeight * s.scale; ++y)
        EnlargedRgbRow(pixels, s.scale, y, s.rgb.data() + y * row);
    if (plugin->addFrame(s.encoder, s.rgb.data(), s.error, ErrorSize))
        return true;
    error = s.error;
    return false;
}

// Leaves the encoder open; the State's destructor closes it, whether or not this succeeded.
bool VideoWriter::Finish(std::string& error)
{
    State& s = *state_;
    if (plugin->finish(s.encoder, s.error, ErrorSize))
        return true;
    error = s.error;
    return false;
}
