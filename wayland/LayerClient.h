// The program's side of the compositor: one layer surface on every output,
// each with two shared-memory buffers, and in the saver the seat's keyboard
// and pointer. All of libwayland is behind this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct LayerClientSetup {
    bool background = false;     // the background layer, no input
    bool compositorScaling = false;  // the compositor enlarges (wp_viewporter), where it has that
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

    // In the saver: a key, a button or a pointer movement has asked it to end.
    bool EndRequested() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};
