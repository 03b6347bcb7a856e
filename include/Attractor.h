// One of the core's public headers, the only ones front ends can include;
// it passes on attractor/Attractor.h.
#pragma once

#include "../attractor/Attractor.h"
