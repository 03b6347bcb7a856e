// Puts the 320 x 240 picture on the window at the window's size. Where the
// server has RENDER and a picture format for the window's visual, only the
// picture itself is sent (into a pixmap, through the shared image) and the
// server scales it onto the window with the nearest filter, which a server
// with a GPU does for nothing. Elsewhere the program stretches the picture
// into a window-sized image and sends that.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>

#include "FrameImage.h"
#include "TargetWindow.h"

class Presenter {
public:
    Presenter() = default;
    ~Presenter() { Close(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // allowScaling false forces the stretch, for the tests of both paths.
    bool Open(Display* display, const TargetWindow& target, bool allowScaling = true);
    // After the target's size has changed.
    bool Resize();
    // The image's own pixels where the core can draw the picture in them as
    // they are, which spares a copy of the picture every frame (and a third
    // of what a frame touches): the picture at its own size, in a window
    // whose pixels are the picture's words with no bits to set (the
    // intensity byte lands in a depth-24 pixel's unused byte). They stay
    // the same memory while the presenter is open. Elsewhere nullptr.
    std::uint32_t* Canvas() const;
    // Puts the picture on the window; the canvas, if the picture is drawn
    // there, is sent as it is.
    void Show(const std::uint32_t* picture);
    void Close();
    bool Scaled() const { return pixmap_ != 0; }
    GC Gc() const { return gc_; }

private:
    Display* display_ = nullptr;
    const TargetWindow* target_ = nullptr;
    GC gc_ = nullptr;
    FrameImage image_;
    Pixmap pixmap_ = 0;
    Picture source_ = 0;
    Picture destination_ = 0;

    bool OpenScaled();
    void SetScale();
};
