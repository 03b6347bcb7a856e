#include "FrameImage.h"

#include <X11/Xlib-xcb.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <cstring>

void FrameImage::Probe(Display* display)
{
    display_ = display;
    // XShmQueryVersion on a server without the extension prints "extension
    // missing" on stderr, where XScreenSaver may show it: ask quietly first.
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "MIT-SHM", &opcode, &event, &error) == 0)
        return;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // The file-descriptor attach came with version 1.2.
    canShare_ = XShmQueryVersion(display, &major, &minor, &pixmaps) != 0 && (major > 1 || (major == 1 && minor >= 2));
}

bool FrameImage::Create(Display* display, Visual* visual, int depth, int width, int height)
{
    Destroy();
    display_ = display;
    width_ = width;
    height_ = height;
    image_ = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image_ == nullptr)
        return false;
    bytes_ = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
    if (canShare_ && AttachShared())
        return true;
    // A server that refused once (a remote one cannot map our memory) is
    // not asked again at every resize.
    canShare_ = false;
    image_->data = static_cast<char*>(std::calloc(bytes_, 1));
    if (image_->data == nullptr) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    return true;
}

bool FrameImage::AttachShared()
{
    const int fd = memfd_create("sinecloud", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes_)) == 0)
        memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    xcb_connection_t* connection = XGetXCBConnection(display_);
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // XCB sends the descriptor and closes it; the server keeps its own.
    // The error of a refused attach comes back here, not to the X error
    // handler.
    xcb_generic_error_t* refused =
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, fd, 0));
    if (refused != nullptr) {
        std::free(refused);
        munmap(memory, bytes_);
        return false;
    }
    // Xlib's own requests name the segment by id; its System V fields stay unused.
    segment_ = {};
    segment_.shmseg = segment;
    segment_.shmid = -1;
    segment_.shmaddr = static_cast<char*>(memory);
    segment_.readOnly = False;
    image_->data = segment_.shmaddr;
    image_->obdata = reinterpret_cast<char*>(&segment_);
    shared_ = true;
    return true;
}

void FrameImage::Destroy()
{
    if (image_ == nullptr)
        return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        // The server may still read the memory until it has seen the detach.
        XSync(display_, False);
        munmap(segment_.shmaddr, bytes_);
        image_->data = nullptr;
        image_->obdata = nullptr;
        shared_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
}

void FrameImage::Put(Drawable drawable, GC gc) const
{
    if (shared_)
        XShmPutImage(display_, drawable, gc, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                     static_cast<unsigned>(height_), False);
    else
        XPutImage(display_, drawable, gc, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_));
}
