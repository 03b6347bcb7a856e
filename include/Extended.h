// One of the core's public headers, the only ones front ends can include;
// it passes on attractor/Extended.h, the extended type that front ends'
// own arithmetic on the core's values (the frame clock) takes.
#pragma once

#include "../attractor/Extended.h"
