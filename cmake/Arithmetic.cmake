# The one test of the architecture: the core is x86 code (SSE2 kernels, the
# x87's extended precision), 64-bit or 32-bit; or the portable core, where
# the software extended type, the copy of glibc's sine and the portable
# kernels (with NEON on ARM64, SIMD128 in WebAssembly's SIMD modules) stand
# in. Emscripten's toolchain calls its target x86 too, but it has neither
# SSE2 nor the x87.
set(SINECLOUD_ARM64 FALSE)
if(EMSCRIPTEN)
  set(SINECLOUD_X86 FALSE)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(SINECLOUD_X86 TRUE)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(SINECLOUD_X86 FALSE)
  set(SINECLOUD_ARM64 TRUE)
else()
  message(FATAL_ERROR "sinecloud runs on x86, ARM64 and WebAssembly only, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
# On x86 the portable core can be built too, to measure it where the x87
# path runs beside it: it keeps every kernel set, so that --kernels chooses.
option(SINECLOUD_PORTABLE_CORE "On x86 too: the software extended type and the copy of glibc's sine" OFF)
if(NOT SINECLOUD_X86)
  set(SINECLOUD_PORTABLE_CORE ON)
endif()
if(SINECLOUD_X86 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SINECLOUD_X86_64 TRUE)
else()
  set(SINECLOUD_X86_64 FALSE)
endif()

# The project's flags, for the project's targets only (through the core,
# whose headers need them too): the pictures depend on every rounding step,
# so no contraction into fused multiply-adds and no fast-math (Extended.h
# refuses a build where the compiler says it has it), and on 32-bit x86 SSE
# for float and double so that only long double runs on the x87.
add_library(sinecloud_arithmetic INTERFACE)
target_compile_options(sinecloud_arithmetic INTERFACE -ffp-contract=off -fno-fast-math)
if(SINECLOUD_PORTABLE_CORE)
  target_compile_definitions(sinecloud_arithmetic INTERFACE SINECLOUD_PORTABLE_CORE=1)
endif()
if(SINECLOUD_X86 AND NOT SINECLOUD_X86_64)
  # -mstackrealign: Windows calls the saver with a stack aligned only to 4
  # bytes, and the SSE2 code keeps 16-byte values on it.
  target_compile_options(sinecloud_arithmetic INTERFACE -msse2 -mfpmath=sse -mstackrealign)
endif()

# The warnings the project's code is built with, apart from the flags that
# shape its arithmetic.
add_library(sinecloud_warnings INTERFACE)
target_compile_options(sinecloud_warnings INTERFACE -Wall -Wextra)
