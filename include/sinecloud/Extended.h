// The extended type the core computes in, which its orbit pairs and the
// front ends' own arithmetic on its values (the frame clock) take: the
// core's own header, passed on.
#pragma once

#include "../../attractor/Extended.h"
