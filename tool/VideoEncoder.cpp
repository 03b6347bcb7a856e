// The video plugin, sinecloud-video.so: the only part of the tool that
// links FFmpeg's libraries, which the tool opens for --video alone, so that
// every other run starts without loading them. It encodes frames of RGB
// bytes, already enlarged, into an open file.
#include "VideoPlugin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include "Cores.h"

namespace {

constexpr int FramesPerSecond = 30;
constexpr int IoBufferSize = 1 << 16;

std::string Reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The system's reason for a failed write or seek, as the libraries report it.
int SystemFailure() { return AVERROR(errno != 0 ? errno : EIO); }

#if defined(_WIN32)
bool Appends(std::FILE*) { return false; }
int SeekFile(std::FILE* file, std::int64_t offset, int whence) { return _fseeki64(file, offset, whence); }
std::int64_t TellFile(std::FILE* file) { return _ftelli64(file); }
#else
// Every write to a file opened to append goes to its end, wherever it seeks.
bool Appends(std::FILE* file) { return (fcntl(fileno(file), F_GETFL) & O_APPEND) != 0; }
int SeekFile(std::FILE* file, std::int64_t offset, int whence) { return fseeko(file, offset, whence); }
std::int64_t TellFile(std::FILE* file) { return ftello(file); }
#endif

// Where the video goes: the file, and where in it the video starts (an
// open stream is written from where it stands).
struct Sink {
    std::FILE* file = nullptr;
    std::int64_t start = 0;
};

// The muxer's writes and seeks on the tool's file (MP4 seeks back to
// complete its header), offsets counted from the video's start.
// libavformat 61 hands the data over as const, older ones do not; the
// template takes whichever the header asks for.
template <typename Byte>
int WritePacket(void* opaque, Byte* data, int size)
{
    auto* sink = static_cast<Sink*>(opaque);
    errno = 0;
    return std::fwrite(data, 1, static_cast<std::size_t>(size), sink->file) == static_cast<std::size_t>(size)
               ? size
               : SystemFailure();
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
{
    auto* sink = static_cast<Sink*>(opaque);
    if (whence & AVSEEK_SIZE)
        return AVERROR(ENOSYS);
    whence &= ~AVSEEK_FORCE;
    errno = 0;
    if (SeekFile(sink->file, whence == SEEK_SET ? sink->start + offset : offset, whence) != 0)
        return SystemFailure();
    return TellFile(sink->file) - sink->start;
}

struct Encoder {
    AVFormatContext* container = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    Sink sink;
    int width = 0, height = 0;
    std::int64_t next = 0;

    ~Encoder()
    {
        sws_freeContext(converter);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (container != nullptr) {
            if (container->pb != nullptr) {
                av_freep(&container->pb->buffer);
                avio_context_free(&container->pb);
            }
            avformat_free_context(container);
        }
    }

    // Sends one frame, or the end (nullptr), and writes what comes out.
    bool Encode(AVFrame* input, std::string& error)
    {
        int status = avcodec_send_frame(encoder, input);
        if (status < 0) {
            error = "encoding failed: " + Reason(status);
            return false;
        }
        while ((status = avcodec_receive_packet(encoder, packet)) == 0) {
            // Every frame lasts one frame, the last one too.
            if (packet->duration == 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av_interleaved_write_frame(container, packet);
            if (status < 0) {
                error = Reason(status);
                return false;
            }
        }
        if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) {
            error = "encoding failed: " + Reason(status);
            return false;
        }
        return true;
    }
};

bool Open(Encoder& s, std::FILE* out, VideoFormat format, int width, int height, std::string& error)
{
    s.width = width;
    s.height = height;
    // The libraries would print their own lines; the tool prints one itself.
    av_log_set_level(AV_LOG_QUIET);
    const char* muxer = format == VideoFormat::Mp4 ? "mp4" : format == VideoFormat::WebM ? "webm" : "webp";
    // A pipe, FIFO, terminal or appended file takes the bytes once, in order: no index
    // written afterwards, and MP4 as fragments that play as they come.
    s.sink.file = out;
    errno = 0;
    const bool seekable = !Appends(out) && SeekFile(out, 0, SEEK_CUR) == 0 && (s.sink.start = TellFile(out)) >= 0;
    const char* codecName = format == VideoFormat::Mp4    ? "libx264"
                            : format == VideoFormat::WebM ? "libvpx-vp9"
                                                          : "libwebp_anim";
    if (avformat_alloc_output_context2(&s.container, nullptr, muxer, nullptr) < 0 || s.container == nullptr) {
        error = std::string("no ") + muxer + " muxer in this FFmpeg";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (codec == nullptr) {
        error = std::string("no ") + codecName + " encoder in this FFmpeg";
        return false;
    }
    s.stream = avformat_new_stream(s.container, nullptr);
    s.encoder = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.stream == nullptr || s.encoder == nullptr || s.frame == nullptr || s.packet == nullptr) {
        error = "out of memory";
        return false;
    }
    s.encoder->width = width;
    s.encoder->height = height;
    s.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    s.encoder->time_base = AVRational{1, FramesPerSecond};
    s.encoder->framerate = AVRational{FramesPerSecond, 1};
    s.stream->time_base = s.encoder->time_base;
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER)
        s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Quality over size: these are clips of fine points.
    if (format == VideoFormat::Mp4) {
        av_opt_set(s.encoder->priv_data, "crf", "18", 0);
    } else if (format == VideoFormat::WebP) {
        av_opt_set_int(s.encoder->priv_data, "quality", 70, 0);
        av_opt_set_int(s.container->priv_data, "loop", 0, 0);  // for ever
    } else {
        av_opt_set(s.encoder->priv_data, "crf", "24", 0);
        av_opt_set_int(s.encoder->priv_data, "b", 0, 0);
        // The real-time speed at level 6 keeps up with libx264 for a
        // structural similarity to its MP4 a little above "good" at level 4
        // (docs/performance.md).
        av_opt_set(s.encoder->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(s.encoder->priv_data, "cpu-used", 6, 0);
        // On every core: VP9 splits a frame into tile columns (each at least
        // 256 pixels wide, given as a power of two), and rows of blocks
        // within them go to threads of their own.
        int tileColumns = 0;
        while ((256 << (tileColumns + 1)) <= width && tileColumns < 6)
            ++tileColumns;
        // libvpx refuses more than 64 threads, and a frame's tiles and rows
        // keep far fewer busy.
        s.encoder->thread_count = std::min(UsableCores(), 16);
        av_opt_set_int(s.encoder->priv_data, "tile-columns", tileColumns, 0);
        av_opt_set_int(s.encoder->priv_data, "row-mt", 1, 0);
    }
    int status = avcodec_open2(s.encoder, codec, nullptr);
    if (status < 0 || (status = avcodec_parameters_from_context(s.stream->codecpar, s.encoder)) < 0) {
        error = std::string(codecName) + ": " + Reason(status);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    s.container->pb = avio_alloc_context(buffer, IoBufferSize, 1, &s.sink, nullptr, WritePacket,
                                         seekable ? Seek : nullptr);
    if (s.container->pb == nullptr) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    AVDictionary* muxerOptions = nullptr;
    if (!seekable) {
        s.container->pb->seekable = 0;
        if (format == VideoFormat::Mp4)
            av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }
    s.frame->format = s.encoder->pix_fmt;
    s.frame->width = width;
    s.frame->height = height;
    status = av_frame_get_buffer(s.frame, 0);
    if (status >= 0)
        status = avformat_write_header(s.container, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (status < 0) {
        error = Reason(status);
        return false;
    }
    s.converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_POINT,
                                 nullptr, nullptr, nullptr);
    if (s.converter == nullptr) {
        error = "no RGB to YUV conversion";
        return false;
    }
    return true;
}

bool AddFrame(Encoder& s, const std::uint8_t* rgb, std::string& error)
{
    if (av_frame_make_writable(s.frame) < 0) {
        error = "out of memory";
        return false;
    }
    const std::uint8_t* planes[1] = {rgb};
    const int strides[1] = {s.width * 3};
    sws_scale(s.converter, planes, strides, 0, s.height, s.frame->data, s.frame->linesize);
    s.frame->pts = s.next++;
    return s.Encode(s.frame, error);
}

bool Finish(Encoder& s, std::string& error)
{
    if (!s.Encode(nullptr, error))
        return false;
    const int status = av_write_trailer(s.container);
    if (status < 0) {
        error = Reason(status);
        return false;
    }
    avio_flush(s.container->pb);
    if (s.container->pb->error < 0) {
        error = Reason(s.container->pb->error);
        return false;
    }
    return true;
}

// The calls, errors copied into the tool's buffer.
bool Reported(bool done, const std::string& error, char* text, std::size_t size)
{
    if (!done)
        std::snprintf(text, size, "%s", error.c_str());
    return done;
}

void* PluginOpen(std::FILE* out, int format, int width, int height, char* error, std::size_t size)
{
    auto* encoder = new (std::nothrow) Encoder;
    std::string reason = "out of memory";
    if (encoder != nullptr && Open(*encoder, out, static_cast<VideoFormat>(format), width, height, reason))
        return encoder;
    delete encoder;
    Reported(false, reason, error, size);
    return nullptr;
}

bool PluginAddFrame(void* encoder, const std::uint8_t* rgb, char* error, std::size_t size)
{
    std::string reason;
    return Reported(AddFrame(*static_cast<Encoder*>(encoder), rgb, reason), reason, error, size);
}

bool PluginFinish(void* encoder, char* error, std::size_t size)
{
    std::string reason;
    return Reported(Finish(*static_cast<Encoder*>(encoder), reason), reason, error, size);
}

void PluginClose(void* encoder) { delete static_cast<Encoder*>(encoder); }

constexpr VideoPluginCalls Calls{VideoPluginVersion, PluginOpen, PluginAddFrame, PluginFinish, PluginClose};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VideoPluginCalls* SinecloudVideoPlugin() { return &Calls; }
