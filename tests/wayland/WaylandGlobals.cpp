// Lists the interfaces a compositor offers, one a line, so that a case can
// tell whether it has a protocol before it runs; then a line for each
// device kind its first seat has ("wl_seat keyboard", "wl_seat pointer"),
// so that a case can wait for a device it made.
//   wayland_globals
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("wayland_globals: cannot connect to the compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_seat_listener seatListener = {
        .capabilities =
            [](void*, wl_seat*, std::uint32_t capabilities) {
                if (capabilities & WL_SEAT_CAPABILITY_KEYBOARD)
                    std::puts("wl_seat keyboard");
                if (capabilities & WL_SEAT_CAPABILITY_POINTER)
                    std::puts("wl_seat pointer");
            },
        .name = [](void*, wl_seat*, const char*) {},
    };
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                std::printf("%s\n", interface);
                auto* seat = static_cast<wl_seat**>(data);
                if (std::strcmp(interface, wl_seat_interface.name) == 0 && *seat == nullptr) {
                    *seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
                    wl_seat_add_listener(*seat, &seatListener, nullptr);
                }
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_seat* seat = nullptr;
    wl_registry_add_listener(registry, &listener, &seat);
    // The globals, then what the seat says of itself.
    const int status = wl_display_roundtrip(display) < 0 ? -1 : wl_display_roundtrip(display);
    if (seat != nullptr)
        wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status < 0 ? 1 : 0;
}
