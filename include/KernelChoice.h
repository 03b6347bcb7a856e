// One of the core's public headers, the only ones front ends can include;
// it passes on render/KernelChoice.h.
#pragma once

#include "../render/KernelChoice.h"
