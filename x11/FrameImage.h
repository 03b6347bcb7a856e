// The window-sized image the picture is stretched into, and its copy to
// the window. Where the server offers MIT-SHM 1.2 the image lives in a
// memfd that the server maps through the file-descriptor form of the
// attach: no System V segment exists, so no kill, at any moment, can leave
// one behind. Elsewhere (no extension, an older one, a remote server) it is
// a plain image sent with XPutImage. The awkward extension is kept here.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>

class FrameImage {
public:
    FrameImage() = default;
    ~FrameImage() { Destroy(); }
    FrameImage(const FrameImage&) = delete;
    FrameImage& operator=(const FrameImage&) = delete;

    // Asks the server once whether shared images can be used; a missing
    // extension is not an error and prints nothing.
    void Probe(Display* display);
    // A 32-bit image of this size, replacing the last one; false if none
    // can be made.
    bool Create(Display* display, Visual* visual, int depth, int width, int height);
    void Destroy();

    std::uint32_t* Pixels() const { return reinterpret_cast<std::uint32_t*>(image_->data); }
    int StrideWords() const { return image_->bytes_per_line / 4; }
    bool Usable() const { return image_ != nullptr && image_->bits_per_pixel == 32; }
    void Put(Drawable drawable, GC gc) const;

private:
    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    bool canShare_ = false;
    bool shared_ = false;
    XShmSegmentInfo segment_{};
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0;

    bool AttachShared();
};
