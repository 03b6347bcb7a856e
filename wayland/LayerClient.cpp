// The Wayland side: registry, outputs, layer surfaces, shared-memory
// buffers, frame callbacks and the saver's input. libwayland calls back
// through C listener tables, so each object's listener is a table of
// captureless lambdas over the State or the OutputSurface it was given.
#include "LayerClient.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ClientState.h"
#include "Stretch.h"
#include "sinecloud/Core.h"

using sinecloud::FrameHeight;
using sinecloud::FrameWidth;

namespace {

// Movements up to this far (logical pixels) from where the pointer was
// first seen are taken for the jitter of a touched desk, not for a user.
constexpr double MovementTolerance = 10.0;

// What libwayland last said, which would otherwise go to stderr as a line
// of its own: it goes into the program's one line instead.
char libraryMessage[256];

// The handler given to wl_log_set_handler_client. Each message overwrites the one before, so an
// error reported later carries the latest. Anything past 255 characters is cut off.
void KeepLibraryMessage(const char* format, va_list arguments)
{
    char text[sizeof libraryMessage];
    std::vsnprintf(text, sizeof text, format, arguments);
    // Cuts at the first newline, since the message becomes part of a single line of output.
    text[std::strcspn(text, "\n")] = '\0';
    // Skips a leading "error: " (7 characters): "error: bad value" is kept as "bad value".
    const char* start = std::strncmp(text, "error: ", 7) == 0 ? text + 7 : text;
    std::snprintf(libraryMessage, sizeof libraryMessage, "%s", start);
}

// Appends what KeepLibraryMessage stored, in brackets: "lost the connection" becomes "lost the
// connection (bad value)". With nothing stored, the error comes back unchanged.
std::string WithLibraryMessage(std::string error)
{
    if (libraryMessage[0] != '\0')
        error += std::string(" (") + libraryMessage + ")";
    return error;
}

// Binding a global above the version the compositor offers is a protocol error, so the lower of
// the two is used: offered 3 and wanted 4 binds 3, offered 6 and wanted 4 binds 4.
constexpr std::uint32_t Version(std::uint32_t offered, std::uint32_t wanted) { return std::min(offered, wanted); }

}  // namespace

namespace {

using State = LayerClient::State;

// The compositor has stopped reading this buffer, so PresentOn may draw into it again. This undoes
// the busy flag that PresentOn sets after its commit.
const wl_buffer_listener bufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
};

// The compositor's hint that the output is ready for another picture. Nothing is drawn here:
// clearing frame makes WantsFrame true, and the frame loop decides when to draw. The event's time
// is not used.
const wl_callback_listener frameListener = {
    .done =
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto* o = static_cast<OutputSurface*>(data);
            // A callback fires once and the client still has to destroy it; the null afterwards
            // keeps the dead pointer from being used.
            wl_callback_destroy(callback);
            o->frame = nullptr;
        },
};

const zwlr_layer_surface_v1_listener layerListener = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
            auto* o = static_cast<OutputSurface*>(data);
            // The protocol wants a configure acknowledged before the commit that answers it, which
            // is the next one PresentOn makes.
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            // A size of 0 leaves the choice to the client; at least 1 keeps the buffer size from
            // becoming zero. The buffers are not remade here: PresentOn notices the new size at
            // the next frame.
            o->width = std::max(1, static_cast<int>(width));
            o->height = std::max(1, static_cast<int>(height));
            // No buffer may be attached before the first configure, so WantsFrame and Present pass
            // over the output until this is set.
            o->configured = true;
        },
    .closed =
        [](void* data, zwlr_layer_surface_v1*) {
            auto* o = static_cast<OutputSurface*>(data);
            // ForgetSurface needs the pointer, so it runs before the exchange on the next line
            // empties it. The exchange in turn comes before DropSurface, which therefore finds
            // surface null and the old one in closedSurface.
            o->state->ForgetSurface(o->surface);
            o->closedSurface = std::exchange(o->surface, nullptr);
            o->DropSurface();
            // Stays set so that a later "done" from the same output does not bring back a surface
            // the compositor has closed.
            o->closed = true;
        },
};

// Of all that an output says of itself, only the scale and the closing "done" matter here. The
// size comes from the surface's configure, not from the output's mode. Unused events still need a
// handler, because libwayland aborts on an event whose handler is null.
const wl_output_listener outputListener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) {},
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .done =
        [](void* data, wl_output*) {
            auto* o = static_cast<OutputSurface*>(data);
            o->described = true;
            // "done" comes again after every change to the output, so the null check prevents a
            // second surface. Before Open has set started, no surface is made here; Open's own
            // loop makes them once it knows which globals exist.
            if (o->state->started && o->surface == nullptr && !o->closed)
                o->state->CreateSurface(*o);
        },
    .scale = [](void* data, wl_output*, std::int32_t factor) { static_cast<OutputSurface*>(data)->scale = std::max(1, factor); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// The saver's keyboard, where a key press is enough and no keymap is needed. The keymap's
// descriptor belongs to the client once received, so it is closed at once; otherwise each keymap
// event would leak one.
const wl_keyboard_listener keyboardListener = {
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t keyState) {
            // Releases do not count, so letting go of a key held since before the saver appeared
            // does not end it.
            if (keyState == WL_KEYBOARD_KEY_STATE_PRESSED)
                static_cast<State*>(data)->endRequested = true;
        },
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// Ends the saver once the pointer is far enough from where it was first
// seen; a pointer that shows up on another output's surface has moved far.
void PointerAt(State& s, double x, double y)
{
    // Without a surface under the pointer the coordinates have nothing to refer to.
    if (s.pointerSurface == nullptr)
        return;
    // The first position seen only becomes the reference. The enter event that comes when the
    // saver's surface appears under a resting pointer therefore does not end it.
    if (s.referenceSurface == nullptr) {
        s.referenceSurface = s.pointerSurface;
        s.referenceX = x;
        s.referenceY = y;
        return;
    }
    // Measured from the fixed reference, not from the last position, so a slow drift adds up and
    // ends the saver in time.
    const double dx = x - s.referenceX, dy = y - s.referenceY;
    // Coordinates are relative to their surface, so those of two surfaces cannot be compared and a
    // change of surface counts by itself. Otherwise squares are compared, which saves the root: a
    // move of (6, 8) gives 100, not above 100, and is tolerated; (7, 8) gives 113 and ends the
    // saver.
    if (s.pointerSurface != s.referenceSurface || dx * dx + dy * dy > MovementTolerance * MovementTolerance)
        s.endRequested = true;
}

// libwayland 1.23 added a member, for an event of wl_pointer version 9
// (the seat is bound at a lower one); it is set where the header has it.
template <typename Listener>
constexpr Listener MakePointerListener()
{
    // The braces set every member to null, so a member not assigned below would stay null and
    // libwayland would abort on its event.
    Listener listener{};
    listener.enter = [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                        wl_fixed_t y) {
        auto* s = static_cast<State*>(data);
        // The cursor has to be set anew after every enter, with that enter's serial; a null
        // surface hides it.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no cursor over the saver
        // Set before PointerAt is called, which returns at once while pointerSurface is null.
        s->pointerSurface = surface;
        PointerAt(*s, wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    // Only the current surface is cleared. The reference stays, so a pointer that comes back to
    // the same surface is still measured from where it was first seen.
    listener.leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<State*>(data)->pointerSurface = nullptr;
    };
    listener.motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        PointerAt(*static_cast<State*>(data), wl_fixed_to_double(x), wl_fixed_to_double(y));
    };
    listener.button = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t buttonState) {
        if (buttonState == WL_POINTER_BUTTON_STATE_PRESSED)
            static_cast<State*>(data)->endRequested = true;
    };
    listener.axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {};
    listener.frame = [](void*, wl_pointer*) {};
    listener.axis_source = [](void*, wl_pointer*, std::uint32_t) {};
    listener.axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {};
    listener.axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
    listener.axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
    // Works only because this is a template: the member's name depends on Listener, so an older
    // header makes the test false and drops the assignment instead of failing to compile.
    if constexpr (requires { listener.axis_relative_direction; })
        listener.axis_relative_direction = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {};
    return listener;
}

// libwayland keeps the address of a listener table rather than a copy, so the table must outlive
// the pointer object; hence a constant at namespace scope.
const wl_pointer_listener pointerListener = MakePointerListener<wl_pointer_listener>();

// Takes the keyboard and the pointer while the seat has them, and lets go
// of each when the seat loses it, so that the next one is seen.
const wl_seat_listener seatListener = {
    .capabilities =
        [](void* data, wl_seat* seat, std::uint32_t capabilities) {
            auto* s = static_cast<State*>(data);
            // The release requests exist from version 3 of the seat on. On an older seat the
            // object can only be destroyed on the client's side, without telling the compositor.
            const bool releasable = wl_seat_get_version(seat) >= WL_KEYBOARD_RELEASE_SINCE_VERSION;
            const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
            const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
            // The event carries the full set of capabilities each time, so a keyboard already held
            // is not asked for again when only the pointer changed.
            if (hasKeyboard && s->keyboard == nullptr) {
                s->keyboard = wl_seat_get_keyboard(seat);
                // In the lock, keys go to a listener of its own instead of the one that ends the
                // saver at the first press.
                wl_keyboard_add_listener(s->keyboard, s->setup.lock != nullptr ? &lockKeyboardListener : &keyboardListener, s);
            } else if (!hasKeyboard && s->keyboard != nullptr) {
                releasable ? wl_keyboard_release(s->keyboard) : wl_keyboard_destroy(s->keyboard);
                s->keyboard = nullptr;
            }
            if (hasPointer && s->pointer == nullptr) {
                s->pointer = wl_seat_get_pointer(seat);
                wl_pointer_add_listener(s->pointer, &pointerListener, s);
            } else if (!hasPointer && s->pointer != nullptr) {
                releasable ? wl_pointer_release(s->pointer) : wl_pointer_destroy(s->pointer);
                s->pointer = nullptr;
                // The released pointer sends no more leave events, so its surface is cleared here.
                s->pointerSurface = nullptr;
            }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

void AddOutput(State& s, std::uint32_t name, std::uint32_t version)
{
    // The element's address is handed to libwayland as listener data, so outputs has to be a
    // container that leaves its elements in place when others are added or removed.
    OutputSurface& o = s.outputs.emplace_back();
    o.state = &s;
    o.name = name;
    o.output = static_cast<wl_output*>(wl_registry_bind(s.registry, name, &wl_output_interface, Version(version, 4)));
    wl_output_add_listener(o.output, &outputListener, &o);
    // Before version 2 there is no "done": what there is has been said.
    o.described = version < WL_OUTPUT_DONE_SINCE_VERSION;
    // Version 1 has no "done" to create the surface later, so an output plugged in while the
    // program runs gets it here. During Open, started is still false and Open's loop does it.
    if (o.described && s.started)
        s.CreateSurface(o);
}

const wl_registry_listener registryListener = {
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* s = static_cast<State*>(data);
            const auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
                return wl_registry_bind(registry, name, type, Version(version, wanted));
            };
            // PresentOn uses wl_surface_damage_buffer, which needs version 4. An older compositor
            // leaves s->compositor null, and Open reports that.
            if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)
                s->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
            else if (std::strcmp(interface, wl_shm_interface.name) == 0)
                s->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
            else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
                s->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
            else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
                s->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 1));
            else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0 && s->setup.lock != nullptr)
                s->lockManager =
                    static_cast<ext_session_lock_manager_v1*>(bind(&ext_session_lock_manager_v1_interface, 1));
            else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->setup.background && s->seat == nullptr) {
                // Only the first seat is taken, and none for the wallpaper, which wants no input.
                s->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
                wl_seat_add_listener(s->seat, &seatListener, s);
            } else if (std::strcmp(interface, wl_output_interface.name) == 0)
                AddOutput(*s, name, version);
        },
    .global_remove =
        [](void* data, wl_registry*, std::uint32_t name) {
            auto* s = static_cast<State*>(data);
            // Names are unique among the globals, so the removal of something other than an output
            // matches nothing here. A match is forgotten by the state before remove_if destroys
            // it, while its surface pointer can still be compared.
            s->outputs.remove_if([&](OutputSurface& o) {
                if (o.name == name)
                    s->ForgetSurface(o.surface);
                return o.name == name;
            });
        },
};

// Two buffers of width x height in one new memfd; false when there is no
// memory for them.
bool MakeBuffers(State& s, OutputSurface& o, int width, int height)
{
    // The old buffers go first, because the fields that describe them are overwritten below.
    o.DropBuffers();
    // Four bytes per XRGB8888 pixel. For 1920 x 1080 the stride is 7680 bytes and one buffer
    // 8294400; the file holds two, 16588800 bytes, with the second starting at 8294400.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    const int fd = memfd_create("sinecloud-wayland", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* mapping = MAP_FAILED;
    // A new memfd is empty, and touching mapped pages beyond a file's end raises SIGBUS, so the
    // file gets its full length before it is mapped.
    if (ftruncate(fd, static_cast<off_t>(2 * size)) == 0)
        mapping = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, static_cast<std::int32_t>(2 * size));
    // The mapping and the pool each keep the memory alive, and libwayland duplicates the
    // descriptor when it queues the request, so this one is no longer needed.
    close(fd);
    o.mapping = mapping;
    o.mappingSize = 2 * size;
    o.bufferWidth = width;
    o.bufferHeight = height;
    for (int i = 0; i < 2; ++i) {
        Buffer& b = o.buffers[i];
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * size), width, height,
                                             static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping) + i * size);
        // The Buffer itself is the listener's data, so that its release event clears the right
        // busy flag.
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    wl_shm_pool_destroy(pool);  // the buffers keep the memory
    return true;
}

void PresentOn(State& s, OutputSurface& o, const std::uint32_t* picture)
{
    // By default the buffer has the output's own pixels: a viewport that
    // scales at all is filtered by some compositors (KWin, labwc), which
    // blurs the edges of the repeated pixels even at a whole factor. With
    // one the compositor enlarges the picture as it draws it.
    const int width = o.viewport != nullptr ? FrameWidth : o.width * o.scale;
    const int height = o.viewport != nullptr ? FrameHeight : o.height * o.scale;
    // MakeBuffers runs only when the size has changed, at the first frame or after a new configure
    // or scale. If it fails, no callback is requested, so the output still wants a frame and the
    // next Present tries again.
    if ((width != o.bufferWidth || height != o.bufferHeight) && !MakeBuffers(s, o, width, height))
        return;
    // A busy buffer may still be read by the compositor; drawing into it could show a
    // half-finished picture.
    Buffer* free = std::find_if(std::begin(o.buffers), std::end(o.buffers), [](const Buffer& b) { return !b.busy; });
    if (free == std::end(o.buffers))
        return;  // both still on screen: this output skips the frame
    StretchPicture(picture, free->pixels, width, height, width, StandardLayout);
    // Drawn after the picture has been stretched, as it lies on top and would otherwise be
    // overwritten.
    if (s.setup.lock != nullptr)
        DrawIndicator(s.indicator, free->pixels, width, height);
    wl_surface_attach(o.surface, free->buffer, 0, 0);
    if (o.viewport != nullptr) {
        wl_surface_set_buffer_scale(o.surface, 1);
        // The destination is in logical pixels, so the compositor enlarges the small buffer to the
        // whole surface.
        wp_viewport_set_destination(o.viewport, o.width, o.height);
    } else {
        wl_surface_set_buffer_scale(o.surface, o.scale);
    }
    wl_surface_damage_buffer(o.surface, 0, 0, width, height);
    // The callback belongs to the next commit, so it is requested before it. From here until it
    // fires, o.frame is set and WantsFrame leaves this output out.
    o.frame = wl_surface_frame(o.surface);
    wl_callback_add_listener(o.frame, &frameListener, &o);
    wl_surface_commit(o.surface);
    free->busy = true;
}

}  // namespace

void State::CreateSurface(OutputSurface& o)
{
    if (setup.lock != nullptr) {
        CreateLockSurface(o);
        return;
    }
    o.surface = wl_compositor_create_surface(compositor);
    // Where the compositor has no viewporter, or its scaling is not asked for, viewport is not set
    // here and PresentOn draws at the output's full resolution.
    if (viewporter != nullptr && setup.compositorScaling)
        o.viewport = wp_viewporter_get_viewport(viewporter, o.surface);
    const auto layerKind = setup.background ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    // Namespaces of their own, so that a compositor's rules can tell the
    // saver from the wallpaper.
    const char* layerName = setup.background ? "sinecloud-wallpaper" : "sinecloud";
    o.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell, o.surface, o.output, layerKind, layerName);
    zwlr_layer_surface_v1_add_listener(o.layer, &layerListener, &o);
    zwlr_layer_surface_v1_set_anchor(o.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // A size of 0 leaves both dimensions to the compositor. The protocol allows this only with
    // opposite edges anchored, as all four are above; the result arrives in configure.
    zwlr_layer_surface_v1_set_size(o.layer, 0, 0);
    // The whole output, under panels and docks too.
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer, -1);
    if (setup.background) {
        // No input at all: an empty input region lets the pointer through.
        wl_region* none = wl_compositor_create_region(compositor);
        // The surface copies the region, so it can be destroyed right away.
        wl_surface_set_input_region(o.surface, none);
        wl_region_destroy(none);
    } else {
        zwlr_layer_surface_v1_set_keyboard_interactivity(o.layer, 1);  // exclusive
    }
    // This first commit has no buffer on purpose: it asks the compositor for the configure that
    // must come before any picture.
    wl_surface_commit(o.surface);
}

LayerClient::LayerClient() : state_(std::make_unique<State>()) {}

// Defined here, where State is a complete type; in the header, unique_ptr could not delete it.
LayerClient::~LayerClient() = default;

bool LayerClient::Open(const LayerClientSetup& setup, std::string& error)
{
    State& s = *state_;
    // Stored before the first roundtrip, because the registry and seat listeners read the setup to
    // decide what to bind.
    s.setup = setup;
    // Installed before connecting, so that messages from a failed connection are kept too.
    wl_log_set_handler_client(KeepLibraryMessage);
    s.display = wl_display_connect(nullptr);
    if (s.display == nullptr) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        error = WithLibraryMessage(std::string("cannot connect to the Wayland compositor '") +
                                   (name ? name : "wayland-0") + "': " + std::strerror(errno));
        return false;
    }
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &registryListener, &s);
    // The globals, then what the outputs say of themselves.
    if (wl_display_roundtrip(s.display) < 0 || wl_display_roundtrip(s.display) < 0) {
        error = WithLibraryMessage("lost the connection to the Wayland compositor");
        return false;
    }
    if (setup.lock != nullptr) {
        if (s.lockManager == nullptr) {
            error = "the compositor has no ext_session_lock_manager_v1 (ext-session-lock-v1), which "
                    "sinecloud-wayland --lock needs to lock the session";
            return false;
        }
    } else if (s.layerShell == nullptr) {
        error = "the compositor has no zwlr_layer_shell_v1 (wlr-layer-shell), which sinecloud-wayland needs "
                "to cover its outputs";
        return false;
    }
    if (s.compositor == nullptr || s.shm == nullptr) {
        error = "the compositor has no wl_compositor (version 4) or wl_shm";
        return false;
    }
    // Comes before the loop below, since lock surfaces are made from the lock object.
    if (setup.lock != nullptr)
        s.StartLock();
    // From here on the output listeners create surfaces themselves. An output that has not sent
    // its "done" yet is skipped by the loop and gets its surface when that arrives.
    s.started = true;
    for (OutputSurface& o : s.outputs)
        if (o.described && o.surface == nullptr)
            s.CreateSurface(o);
    return true;
}

bool LayerClient::Dispatch(int timeoutMilliseconds, std::string& error)
{
    wl_display* display = state_->display;
    const auto lost = [&] {
        const int code = wl_display_get_error(display);
        error = "lost the connection to the Wayland compositor";
        // A broken pipe or a reset only repeats that the connection is gone; other codes, such as
        // a protocol error, say something more and are added.
        if (code != 0 && code != EPIPE && code != ECONNRESET)
            error += std::string(": ") + std::strerror(code);
        error = WithLibraryMessage(error);
        return false;
    };
    // prepare_read refuses while events are still queued, so they are dispatched until the queue
    // is empty. Waiting in poll with events queued could leave them unhandled until the compositor
    // sent something else.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return lost();
    // EAGAIN means that the socket is full; the rest stays queued for a later flush, so it is no
    // loss of the connection.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        // Each successful prepare_read has to be followed by a read or a cancel, also on the way
        // out.
        wl_display_cancel_read(display);
        return lost();
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    // A timeout gives 0 and a signal -1; both cancel the read and count as success, so the caller
    // gets to look at its own state.
    if (poll(&fd, 1, timeoutMilliseconds) > 0) {
        if (wl_display_read_events(display) < 0)
            return lost();
    } else {
        wl_display_cancel_read(display);
    }
    // Reading only queues the events; this is where the listeners run and change the state that
    // the caller looks at next.
    if (wl_display_dispatch_pending(display) < 0)
        return lost();
    return true;
}

bool LayerClient::WantsFrame() const
{
    return std::any_of(state_->outputs.begin(), state_->outputs.end(),
                       [](const OutputSurface& o) { return o.configured && o.frame == nullptr; });
}

void LayerClient::Present(const std::uint32_t* picture)
{
    // An output whose callback is still pending is passed over, so one that the compositor holds
    // back, such as a hidden one, does not slow the others.
    for (OutputSurface& o : state_->outputs)
        if (o.configured && o.frame == nullptr)
            PresentOn(*state_, o, picture);
}

bool LayerClient::EndRequested() const { return state_->endRequested; }
