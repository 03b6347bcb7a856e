// The lock screen: the session locked with the picture on every output
// until the user's password unlocks it.
#pragma once

#include <cstdint>
#include <string>

#include "WaylandOptions.h"

// Locks, draws into pixels, and returns true once the compositor has
// confirmed the unlock; false with one line in error when the compositor
// lacks the lock, refuses it or is lost. Nothing else ends it.
bool RunLock(const WaylandOptions& options, std::uint32_t* pixels, std::string& error);
