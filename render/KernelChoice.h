// Which instruction set the core uses, for its kernels and the generator's
// sines alike (see sinecloud/Core.h). render/kernels/Kernels.cpp probes the
// processor and makes both choices: at the first frame the best this
// processor runs, unless a front end has chosen before (the render tool's
// --kernels, or SINECLOUD_KERNELS in every front end).
#pragma once

#include "sinecloud/Core.h"

using sinecloud::ChooseKernels;
using sinecloud::KernelChoice;
using sinecloud::KernelChoiceNamed;
