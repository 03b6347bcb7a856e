// What LayerClient.cpp and SessionLock.cpp share of the compositor's
// objects: the outputs, each with its surface and two shared-memory
// buffers, and the seat. Only these two files include it.
#pragma once

#include <sys/mman.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <list>

#include "LayerClient.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
// The layer-shell glue names a parameter "namespace", a keyword here: only a
// macro renames it in a header that is generated.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
};

// One output and the surface on it: a layer surface, or in the lock a
// lock surface.
struct OutputSurface {
    LayerClient::State* state = nullptr;
    std::uint32_t name = 0;  // the output's global
    wl_output* output = nullptr;
    bool described = false;  // its first "done" has come
    int scale = 1;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    wp_viewport* viewport = nullptr;
    bool closed = false;  // the compositor took the layer surface away
    // The surface of a closed layer surface, kept until its output goes:
    // events sent with the close (a keyboard's leave) still name it, and
    // libwayland 1.21 never frees a surface that a queued event names
    // after the client destroyed it.
    wl_surface* closedSurface = nullptr;
    bool configured = false;
    int width = 0, height = 0;  // logical size
    wl_callback* frame = nullptr;
    // Both buffers in one memfd mapping, with the size they were made for.
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    int bufferWidth = 0, bufferHeight = 0;
    Buffer buffers[2];

    void DropBuffers()
    {
        for (Buffer& b : buffers) {
            if (b.buffer != nullptr)
                wl_buffer_destroy(b.buffer);
            b = Buffer{};
        }
        if (mapping != nullptr)
            munmap(mapping, mappingSize);
        mapping = nullptr;
        mappingSize = 0;
        bufferWidth = bufferHeight = 0;
    }

    void DropSurface()
    {
        DropBuffers();
        if (frame != nullptr)
            wl_callback_destroy(frame);
        if (viewport != nullptr)
            wp_viewport_destroy(viewport);
        if (layer != nullptr)
            zwlr_layer_surface_v1_destroy(layer);
        if (lockSurface != nullptr)
            ext_session_lock_surface_v1_destroy(lockSurface);
        if (surface != nullptr)
            wl_surface_destroy(surface);
        frame = nullptr;
        viewport = nullptr;
        layer = nullptr;
        lockSurface = nullptr;
        surface = nullptr;
        configured = false;
    }

    ~OutputSurface()
    {
        DropSurface();
        if (closedSurface != nullptr)
            wl_surface_destroy(closedSurface);
        if (output == nullptr)
            return;
        if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output);
        else
            wl_output_destroy(output);
    }
};

struct LayerClient::State {
    LayerClientSetup setup;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::list<OutputSurface> outputs;  // stable addresses for the listeners
    bool started = false;              // the first round trips are done
    bool endRequested = false;
    // Where the pointer was first seen, on which surface.
    wl_surface* pointerSurface = nullptr;
    wl_surface* referenceSurface = nullptr;
    double referenceX = 0, referenceY = 0;

    // The lock: its objects, the keyboard's keymap and what it typed, and
    // what the indicator shows.
    ext_session_lock_manager_v1* lockManager = nullptr;
    ext_session_lock_v1* lock = nullptr;
    LockStatus lockStatus = LockStatus::Waiting;
    xkb_context* xkbContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    LockTyping typing;
    LockIndicator indicator;

    void CreateSurface(OutputSurface& o);
    // The lock: asked for before any surface, and each output's surface.
    void StartLock();
    void CreateLockSurface(OutputSurface& o);
    void ForgetSurface(wl_surface* surface)
    {
        if (referenceSurface == surface)
            referenceSurface = nullptr;
        if (pointerSurface == surface)
            pointerSurface = nullptr;
    }

    ~State()
    {
        for (OutputSurface& o : outputs)
            ForgetSurface(o.surface);
        outputs.clear();
        if (keyboard != nullptr)
            wl_keyboard_destroy(keyboard);
        if (pointer != nullptr)
            wl_pointer_destroy(pointer);
        if (seat != nullptr)
            wl_seat_destroy(seat);
        // A lock that is held is not destroyed but left with the
        // connection: the compositor keeps the session locked.
        if (lock != nullptr && lockStatus != LockStatus::Locked)
            ext_session_lock_v1_destroy(lock);
        if (lockManager != nullptr)
            ext_session_lock_manager_v1_destroy(lockManager);
        if (keyState != nullptr)
            xkb_state_unref(keyState);
        if (keymap != nullptr)
            xkb_keymap_unref(keymap);
        if (xkbContext != nullptr)
            xkb_context_unref(xkbContext);
        if (layerShell != nullptr)
            zwlr_layer_shell_v1_destroy(layerShell);
        if (viewporter != nullptr)
            wp_viewporter_destroy(viewporter);
        if (shm != nullptr)
            wl_shm_destroy(shm);
        if (compositor != nullptr)
            wl_compositor_destroy(compositor);
        if (registry != nullptr)
            wl_registry_destroy(registry);
        if (display != nullptr)
            wl_display_disconnect(display);
    }
};

// The lock's keyboard, which types into the password.
extern const wl_keyboard_listener lockKeyboardListener;

// Draws the lock's indicator over a buffer of the output's own pixels.
void DrawIndicator(const LockIndicator& indicator, std::uint32_t* pixels, int width, int height);
