// The program's side of the compositor: one layer surface on every output
// (or in the lock, one lock surface), each with two shared-memory buffers,
// and in the saver and the lock the seat's keyboard and pointer. All of
// libwayland is behind this class; the lock's part is in SessionLock.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Password;

struct LayerClientSetup {
    bool background = false;     // the background layer, no input
    bool compositorScaling = false;  // the compositor enlarges (wp_viewporter), where it has that
    // Locks the session (ext-session-lock-v1) and types into this password;
    // its buffers have the outputs' own pixels, for the indicator.
    Password* lock = nullptr;
};

enum class LockStatus {
    Waiting,  // asked for, not yet confirmed
    Locked,
    Refused,  // another locker holds the session
    Ended,    // the compositor ended the lock itself
};

// What the lock's keyboard did. Keys go into the password unless ignored.
struct LockTyping {
    bool ignore = false;     // a check runs
    bool submitted = false;  // Enter, until taken
    unsigned keys = 0;       // every key pressed, ignored ones too
    bool capsLock = false;
};

// What the indicator over the picture shows.
struct LockIndicator {
    enum Mode { Hidden, Typing, Checking, Wrong } mode = Hidden;
    unsigned keys = 0;  // turns the typing mark with each key
    bool capsLock = false;
};

class LayerClient {
public:
    LayerClient();
    ~LayerClient();
    LayerClient(const LayerClient&) = delete;
    LayerClient& operator=(const LayerClient&) = delete;

    // Connects and puts a surface on every output; false with one line in
    // error when there is no compositor or it lacks what the program needs.
    bool Open(const LayerClientSetup& setup, std::string& error);

    // Sends what is queued, waits for events up to timeoutMilliseconds (-1:
    // without end; a signal cuts it short) and handles them; false with one
    // line in error once the connection is lost.
    bool Dispatch(int timeoutMilliseconds, std::string& error);

    // Whether an output's surface is waiting for a frame: configured, and
    // its last frame's callback has come.
    bool WantsFrame() const;

    // Shows the 320 x 240 picture on every surface that wants a frame.
    void Present(const std::uint32_t* picture);

    // In the saver: a key, a button or a pointer movement has asked it to
    // end. In the lock: a button or a pointer movement.
    bool EndRequested() const;

    // The lock's state, its keyboard, and what its indicator shows from the
    // next frame on.
    LockStatus Status() const;
    LockTyping& Typing();
    void Show(const LockIndicator& indicator);

    // Ends the lock and waits until the compositor has taken it; false with
    // one line in error once the connection is lost.
    bool Unlock(std::string& error);

    struct State;

private:
    std::unique_ptr<State> state_;
};
