// Lists the interfaces a compositor offers, one a line, so that a case can
// tell whether it has a protocol before it runs.
//   wayland_globals
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("wayland_globals: cannot connect to the compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        .global = [](void*, wl_registry*, std::uint32_t, const char* interface,
                     std::uint32_t) { std::printf("%s\n", interface); },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, nullptr);
    const int status = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status < 0 ? 1 : 0;
}
