// The lock's part of the compositor's side: ext-session-lock-v1 with a lock
// surface on every output, the keyboard read through xkbcommon with the
// compositor's keymap, and the indicator drawn over the picture. Nothing
// here ends the program: a bad keymap or key leaves the keys unread, a lost
// output its surface, and only a lost connection reaches the caller.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "ClientState.h"
#include "LayerClient.h"
#include "Password.h"

namespace {

using State = LayerClient::State;

const ext_session_lock_v1_listener lockListener = {
    .locked = [](void* data, ext_session_lock_v1*) { static_cast<State*>(data)->lockStatus = LockStatus::Locked; },
    .finished =
        [](void* data, ext_session_lock_v1*) {
            auto* s = static_cast<State*>(data);
            s->lockStatus = s->lockStatus == LockStatus::Locked ? LockStatus::Ended : LockStatus::Refused;
        },
};

const ext_session_lock_surface_v1_listener lockSurfaceListener = {
    .configure =
        [](void* data, ext_session_lock_surface_v1* surface, std::uint32_t serial, std::uint32_t width,
           std::uint32_t height) {
            auto* o = static_cast<OutputSurface*>(data);
            ext_session_lock_surface_v1_ack_configure(surface, serial);
            o->width = std::max(1, static_cast<int>(width));
            o->height = std::max(1, static_cast<int>(height));
            o->configured = true;
        },
};

// A new keymap replaces the old one; one that cannot be read leaves none,
// and keys go unread until the next.
void TakeKeymap(State& s, std::uint32_t format, int fd, std::uint32_t size)
{
    if (s.keyState != nullptr)
        xkb_state_unref(s.keyState);
    if (s.keymap != nullptr)
        xkb_keymap_unref(s.keymap);
    s.keyState = nullptr;
    s.keymap = nullptr;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && s.xkbContext != nullptr) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            const auto* chars = static_cast<const char*>(text);
            s.keymap = xkb_keymap_new_from_buffer(s.xkbContext, chars, strnlen(chars, size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
        if (s.keymap != nullptr)
            s.keyState = xkb_state_new(s.keymap);
    }
    close(fd);
}

// Enter asks for a check, Backspace takes back a character, Escape and
// Ctrl+U clear; what else types a character is added.
void TypeKey(State& s, std::uint32_t key)
{
    ++s.typing.keys;
    if (s.keyState == nullptr || s.typing.ignore)
        return;
    Password& password = *s.setup.lock;
    const xkb_keycode_t code = key + 8;  // evdev to xkb
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(s.keyState, code);
    const bool control = xkb_state_mod_name_is_active(s.keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    switch (symbol) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        s.typing.submitted = true;
        return;
    case XKB_KEY_BackSpace:
        password.DeleteLast();
        return;
    case XKB_KEY_Escape:
        password.Clear();
        return;
    default:
        break;
    }
    if (control && (symbol == XKB_KEY_u || symbol == XKB_KEY_U)) {
        password.Clear();
        return;
    }
    char text[64];
    const int size = xkb_state_key_get_utf8(s.keyState, code, text, sizeof text);
    // Control characters (and keys of none, such as Shift) type nothing.
    if (size > 0 && static_cast<std::size_t>(size) < sizeof text && static_cast<unsigned char>(text[0]) >= 0x20 &&
        text[0] != 0x7f)
        password.Append(text, static_cast<std::size_t>(size));
    explicit_bzero(text, sizeof text);
}

}  // namespace

const wl_keyboard_listener lockKeyboardListener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                 std::uint32_t size) { TakeKeymap(*static_cast<State*>(data), format, fd, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t keyState) {
            if (keyState == WL_KEYBOARD_KEY_STATE_PRESSED)
                TypeKey(*static_cast<State*>(data), key);
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            auto* s = static_cast<State*>(data);
            if (s->keyState == nullptr)
                return;
            xkb_state_update_mask(s->keyState, depressed, latched, locked, 0, 0, group);
            s->typing.capsLock =
                xkb_state_mod_name_is_active(s->keyState, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
        },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

void State::StartLock()
{
    xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    lock = ext_session_lock_manager_v1_lock(lockManager);
    ext_session_lock_v1_add_listener(lock, &lockListener, this);
}

void State::CreateLockSurface(OutputSurface& o)
{
    // A lock the compositor refused or ended takes no more surfaces.
    if (lockStatus == LockStatus::Refused || lockStatus == LockStatus::Ended)
        return;
    o.surface = wl_compositor_create_surface(compositor);
    o.lockSurface = ext_session_lock_v1_get_lock_surface(lock, o.surface, o.output);
    ext_session_lock_surface_v1_add_listener(o.lockSurface, &lockSurfaceListener, &o);
}

namespace {

// The indicator's colours: a ring in the middle of each output, a mark on
// it that jumps to another place with every key (so that a key is seen,
// never how many), and a bar under it for Caps Lock.
constexpr std::uint32_t TypingRing = 0x2f6fb0;
constexpr std::uint32_t TypingMark = 0x9fd0ff;
constexpr std::uint32_t CheckingRing = 0xd0a020;
constexpr std::uint32_t WrongRing = 0xc03030;
constexpr std::uint32_t CapsLockBar = 0xe07010;

// Where the mark stands after this many keys: a scrambled angle, so that
// its place says nothing of the count.
double MarkAngle(unsigned keys)
{
    std::uint32_t x = keys * 0x9e3779b9u;
    x ^= x >> 15;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    return (x % 360u) * std::numbers::pi / 180.0;
}

}  // namespace

void DrawIndicator(const LockIndicator& indicator, std::uint32_t* pixels, int width, int height)
{
    const int outer = std::max(8, std::min(width, height) / 8);
    const int inner = outer - std::max(3, outer / 4);
    const int cx = width / 2, cy = height / 2;
    if (indicator.mode != LockIndicator::Hidden) {
        const std::uint32_t ring = indicator.mode == LockIndicator::Typing     ? TypingRing
                                   : indicator.mode == LockIndicator::Checking ? CheckingRing
                                                                               : WrongRing;
        const double mark = MarkAngle(indicator.keys);
        for (int y = std::max(0, cy - outer); y < std::min(height, cy + outer); ++y)
            for (int x = std::max(0, cx - outer); x < std::min(width, cx + outer); ++x) {
                const int dx = x - cx, dy = y - cy;
                const int distance = dx * dx + dy * dy;
                if (distance >= outer * outer || distance < inner * inner)
                    continue;
                std::uint32_t colour = ring;
                if (indicator.mode == LockIndicator::Typing) {
                    // Within an eighth of a turn of the mark's angle.
                    const double off = std::remainder(std::atan2(dy, dx) - mark, 2 * std::numbers::pi);
                    if (std::abs(off) < std::numbers::pi / 8)
                        colour = TypingMark;
                }
                pixels[static_cast<std::size_t>(y) * width + x] = colour;
            }
    }
    if (indicator.capsLock) {
        const int top = std::min(height - 1, cy + outer + (outer - inner));
        const int bottom = std::min(height, top + (outer - inner));
        for (int y = top; y < bottom; ++y)
            for (int x = std::max(0, cx - inner); x < std::min(width, cx + inner); ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = CapsLockBar;
    }
}

LockStatus LayerClient::Status() const { return state_->lockStatus; }

LockTyping& LayerClient::Typing() { return state_->typing; }

void LayerClient::Show(const LockIndicator& indicator) { state_->indicator = indicator; }

bool LayerClient::Unlock(std::string& error)
{
    State& s = *state_;
    ext_session_lock_v1_unlock_and_destroy(s.lock);
    s.lock = nullptr;
    // The round trip's answer comes after the compositor has taken the
    // request: the session is unlocked then.
    if (wl_display_roundtrip(s.display) < 0) {
        error = "lost the connection to the Wayland compositor before it confirmed the unlock";
        return false;
    }
    return true;
}
