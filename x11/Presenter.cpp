/*
 * Open picks one of two ways to show the picture, and the pixmap records the choice: while it
 * exists, Scaled() is true and Resize, Canvas and Show take the RENDER path. Otherwise Show
 * stretches the picture into a window-sized image. Both read the window's size through a kept
 * pointer to the target, so the caller updates the target before calling Resize, and the target
 * must outlive its use here.
 */
#include "Presenter.h"

#include "ErrorTrap.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

bool Presenter::Open(Display* display, const TargetWindow& target, bool allowScaling)
{
    display_ = display;
    target_ = &target;
    gc_ = XCreateGC(display, target.window, 0, nullptr);
    image_.Probe(display);
    // OpenScaled can fail only before it makes the pixmap, so Scaled() is still false when the
    // window-sized image is made instead.
    if (allowScaling && OpenScaled())
        return true;
    return image_.Create(display, target.visual, target.depth, target.width, target.height);
}

bool Presenter::OpenScaled()
{
    int event = 0, error = 0;
    if (!XRenderQueryExtension(display_, &event, &error))
        return false;
    XRenderPictFormat* format = XRenderFindVisualFormat(display_, target_->visual);
    if (format == nullptr)
        return false;
    if (!image_.Create(display_, target_->visual, target_->depth, FrameWidth, FrameHeight))
        return false;
    pixmap_ = XCreatePixmap(display_, target_->window, FrameWidth, FrameHeight, static_cast<unsigned>(target_->depth));
    source_ = XRenderCreatePicture(display_, pixmap_, format, 0, nullptr);
    destination_ = XRenderCreatePicture(display_, target_->window, format, 0, nullptr);
    // The server frees it with the window: an error about it then means
    // the window has gone, as one about the window does.
    WatchPicture(destination_);
    // Each window pixel takes the picture's pixel under its centre.
    XRenderSetPictureFilter(display_, source_, FilterNearest, nullptr, 0);
    SetScale();
    return true;
}

// The transform maps window coordinates to the picture's.
void Presenter::SetScale()
{
    // For a 640 x 480 window both factors are 0.5: the centre of window column 2, at 2.5, maps to
    // 1.25 and so takes picture column 1.
    const double sx = static_cast<double>(FrameWidth) / target_->width;
    const double sy = static_cast<double>(FrameHeight) / target_->height;
    XTransform transform = {{{XDoubleToFixed(sx), 0, 0}, {0, XDoubleToFixed(sy), 0}, {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(display_, source_, &transform);
}

bool Presenter::Resize()
{
    // On this path the image and pixmap keep the picture's size, so only the transform depends on
    // the window.
    if (Scaled()) {
        SetScale();
        return true;
    }
    return image_.Create(display_, target_->visual, target_->depth, target_->width, target_->height);
}

std::uint32_t* Presenter::Canvas() const
{
    const bool plain = HasPictureChannels(target_->layout) && target_->layout.fixedBits == 0;
    // The picture is handed about as one run of words without a stride, so rows padded beyond
    // FrameWidth would shift each row after the first.
    if (!image_.Usable() || !Scaled() || !plain || image_.StrideWords() != FrameWidth)
        return nullptr;
    return image_.Pixels();
}

void Presenter::Show(const std::uint32_t* picture)
{
    if (!image_.Usable())
        return;
    if (Scaled()) {
        // The picture at its own size, in the window's pixel layout.
        if (picture != image_.Pixels())
            StretchPicture(picture, image_.Pixels(), FrameWidth, FrameHeight, image_.StrideWords(),
                           target_->layout);
        image_.Put(pixmap_, gc_);
        XRenderComposite(display_, PictOpSrc, source_, None, destination_, 0, 0, 0, 0, 0, 0,
                         static_cast<unsigned>(target_->width), static_cast<unsigned>(target_->height));
        return;
    }
    StretchPicture(picture, image_.Pixels(), target_->width, target_->height, image_.StrideWords(), target_->layout);
    image_.Put(target_->window, gc_);
}

void Presenter::Close()
{
    // A second call returns here. The destructor makes one after Hack has closed the presenter and
    // then the display, which must not be used again.
    if (display_ == nullptr)
        return;
    // The image goes while the connection is open, since detaching shared memory is itself a
    // request to the server.
    image_.Destroy();
    if (source_ != 0)
        XRenderFreePicture(display_, source_);
    if (destination_ != 0 && !WatchedWindowGone())
        XRenderFreePicture(display_, destination_);
    if (pixmap_ != 0)
        XFreePixmap(display_, pixmap_);
    if (gc_ != nullptr)
        XFreeGC(display_, gc_);
    source_ = destination_ = 0;
    pixmap_ = 0;
    gc_ = nullptr;
    display_ = nullptr;
}
