// Whether this build has AVX2 kernels and the processor runs them; checked
// once. Without them every kernel has an SSE2 form.
#pragma once

bool HaveAvx2Kernels();
