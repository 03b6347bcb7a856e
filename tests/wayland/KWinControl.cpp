// What the tests need of a KWin that wlroots' tools do elsewhere: input
// through its fake input protocol (one device for the whole script, which
// comes when it connects and goes when it ends), and its outputs turned
// off, on, scaled and placed through its output management.
//   kwin_control input STEP...    sleep MS | move DX DY | click | key NAME | press NAME | release NAME
//   kwin_control outputs NAME CHANGE... [NAME CHANGE...]...
//                                 CHANGE: enable | disable | scale S | position X Y
#include <linux/input-event-codes.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PointerSteps.h"
#include "fake-input-client-protocol.h"
#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace {

struct Device {
    kde_output_device_v2* device = nullptr;
    std::string name;
    std::vector<kde_output_device_mode_v2*> modes;  // the compositor's, freed by the client
};

struct Globals {
    bool wantsInput = false;  // a fake input device only for input: it adds a pointer and a keyboard to the seat
    org_kde_kwin_fake_input* fakeInput = nullptr;
    std::uint32_t fakeInputVersion = 0;
    kde_output_management_v2* management = nullptr;
    std::vector<std::unique_ptr<Device>> devices;
};

void Ignore() {}

const kde_output_device_v2_listener deviceListener = {
    .geometry = [](void*, kde_output_device_v2*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) { Ignore(); },
    .current_mode = [](void*, kde_output_device_v2*, kde_output_device_mode_v2*) { Ignore(); },
    .mode = [](void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
        static_cast<Device*>(data)->modes.push_back(mode);
    },
    .done = [](void*, kde_output_device_v2*) { Ignore(); },
    .scale = [](void*, kde_output_device_v2*, wl_fixed_t) { Ignore(); },
    .edid = [](void*, kde_output_device_v2*, const char*) { Ignore(); },
    .enabled = [](void*, kde_output_device_v2*, std::int32_t) { Ignore(); },
    .uuid = [](void*, kde_output_device_v2*, const char*) { Ignore(); },
    .serial_number = [](void*, kde_output_device_v2*, const char*) { Ignore(); },
    .eisa_id = [](void*, kde_output_device_v2*, const char*) { Ignore(); },
    .capabilities = [](void*, kde_output_device_v2*, std::uint32_t) { Ignore(); },
    .overscan = [](void*, kde_output_device_v2*, std::uint32_t) { Ignore(); },
    .vrr_policy = [](void*, kde_output_device_v2*, std::uint32_t) { Ignore(); },
    .rgb_range = [](void*, kde_output_device_v2*, std::uint32_t) { Ignore(); },
    .name = [](void* data, kde_output_device_v2*, const char* name) { static_cast<Device*>(data)->name = name; },
};

const wl_registry_listener registryListener = {
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* g = static_cast<Globals*>(data);
            if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && g->wantsInput) {
                g->fakeInputVersion = version < 4 ? version : 4;
                g->fakeInput = static_cast<org_kde_kwin_fake_input*>(
                    wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, g->fakeInputVersion));
            } else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0) {
                g->management = static_cast<kde_output_management_v2*>(
                    wl_registry_bind(registry, name, &kde_output_management_v2_interface, 1));
            } else if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && version >= 2) {
                auto& device = g->devices.emplace_back(std::make_unique<Device>());
                device->device = static_cast<kde_output_device_v2*>(
                    wl_registry_bind(registry, name, &kde_output_device_v2_interface, 2));
                kde_output_device_v2_add_listener(device->device, &deviceListener, device.get());
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

std::uint32_t Key(const std::string& name)
{
    struct Entry {
        const char* name;
        std::uint32_t code;
    };
    static constexpr Entry keys[] = {{"x", KEY_X}, {"a", KEY_A}, {"shift", KEY_LEFTSHIFT}, {"ctrl", KEY_LEFTCTRL},
                                     {"escape", KEY_ESC}, {"return", KEY_ENTER}, {"space", KEY_SPACE}};
    for (const Entry& key : keys)
        if (name == key.name)
            return key.code;
    return 0;
}

int Input(wl_display* display, Globals& g, int count, char** steps)
{
    if (g.fakeInput == nullptr) {
        std::fputs("kwin_control: the compositor offers no org_kde_kwin_fake_input\n", stderr);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(g.fakeInput, "sinecloud tests", "input for the end-to-end cases");
    wl_display_roundtrip(display);
    const auto move = [&](double dx, double dy) {
        org_kde_kwin_fake_input_pointer_motion(g.fakeInput, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    };
    const auto click = [&] {
        org_kde_kwin_fake_input_button(g.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(g.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    };
    for (int i = 0; i < count; ++i) {
        if (!PlayPointerStep(steps, count, i, move, click)) {
            const std::string step = steps[i];
            if (!(step == "key" || step == "press" || step == "release") || i + 1 >= count) {
                std::fprintf(stderr, "kwin_control: bad step '%s'\n", steps[i]);
                return 2;
            }
            const std::uint32_t code = Key(steps[++i]);
            if (code == 0) {
                std::fprintf(stderr, "kwin_control: unknown key '%s'\n", steps[i]);
                return 2;
            }
            if (g.fakeInputVersion < 4) {
                std::fputs("kwin_control: the fake input protocol is older than its keyboard\n", stderr);
                return 1;
            }
            if (step != "release")
                org_kde_kwin_fake_input_keyboard_key(g.fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (step != "press")
                org_kde_kwin_fake_input_keyboard_key(g.fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fputs("kwin_control: lost the compositor\n", stderr);
            return 1;
        }
    }
    return wl_display_roundtrip(display) < 0 ? 1 : 0;
}

int Outputs(wl_display* display, Globals& g, int count, char** words)
{
    if (g.management == nullptr) {
        std::fputs("kwin_control: the compositor offers no kde_output_management_v2\n", stderr);
        return 1;
    }
    wl_display_roundtrip(display);
    kde_output_configuration_v2* configuration = kde_output_management_v2_create_configuration(g.management);
    Device* device = nullptr;
    for (int i = 0; i < count; ++i) {
        const std::string word = words[i];
        if (word == "enable" || word == "disable") {
            if (device != nullptr)
                kde_output_configuration_v2_enable(configuration, device->device, word == "enable");
        } else if (word == "scale" && i + 1 < count) {
            if (device != nullptr)
                kde_output_configuration_v2_scale(configuration, device->device,
                                                  wl_fixed_from_double(std::strtod(words[i + 1], nullptr)));
            ++i;
        } else if (word == "position" && i + 2 < count) {
            if (device != nullptr)
                kde_output_configuration_v2_position(configuration, device->device, std::atoi(words[i + 1]),
                                                     std::atoi(words[i + 2]));
            i += 2;
        } else {
            device = nullptr;
            for (const auto& candidate : g.devices)
                if (candidate->name == word)
                    device = candidate.get();
            if (device == nullptr) {
                std::fprintf(stderr, "kwin_control: no output %s\n", words[i]);
                return 1;
            }
            continue;
        }
        if (device == nullptr) {
            std::fprintf(stderr, "kwin_control: '%s' before an output's name\n", words[i]);
            return 2;
        }
    }
    // 0 while waiting, then 1 applied or 2 refused.
    static int outcome;
    outcome = 0;
    static const kde_output_configuration_v2_listener listener = {
        .applied = [](void*, kde_output_configuration_v2*) { outcome = 1; },
        .failed = [](void*, kde_output_configuration_v2*) { outcome = 2; },
    };
    kde_output_configuration_v2_add_listener(configuration, &listener, nullptr);
    kde_output_configuration_v2_apply(configuration);
    while (outcome == 0)
        if (wl_display_dispatch(display) < 0) {
            std::fputs("kwin_control: lost the compositor\n", stderr);
            return 1;
        }
    kde_output_configuration_v2_destroy(configuration);
    wl_display_roundtrip(display);
    if (outcome == 2) {
        std::fputs("kwin_control: the compositor refused the output configuration\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "input" && command != "outputs") {
        std::fputs("usage: kwin_control input STEP... | outputs NAME CHANGE...\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("kwin_control: no compositor\n", stderr);
        return 1;
    }
    Globals g;
    g.wantsInput = command == "input";
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    const int status = command == "input" ? Input(display, g, argc - 2, argv + 2) : Outputs(display, g, argc - 2, argv + 2);
    // Every proxy freed, so that a leak checker sees none.
    if (g.fakeInput != nullptr)
        org_kde_kwin_fake_input_destroy(g.fakeInput);
    if (g.management != nullptr)
        kde_output_management_v2_destroy(g.management);
    for (const auto& device : g.devices) {
        for (kde_output_device_mode_v2* mode : device->modes)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(mode));
        kde_output_device_v2_destroy(device->device);
    }
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
