# The pictures depend on every rounding step: no contraction into fused
# multiply-adds, no fast-math, and on 32-bit x86 SSE for float and double so
# that only long double runs on the x87.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
# Whether the target is an x86 processor (Emscripten's toolchain calls its
# target x86 too, but WebAssembly has neither SSE2 nor the x87).
set(SINECLOUD_X86 FALSE)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$" AND NOT EMSCRIPTEN)
  set(SINECLOUD_X86 TRUE)
endif()
if(SINECLOUD_X86 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  # -mstackrealign: Windows calls the saver with a stack aligned only to 4
  # bytes, and the SSE2 code keeps 16-byte values on it.
  add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
endif()
foreach(flag IN ITEMS -ffast-math -Ofast)
  if(CMAKE_CXX_FLAGS MATCHES "${flag}")
    message(FATAL_ERROR "${flag} changes the pictures; remove it from CMAKE_CXX_FLAGS")
  endif()
endforeach()
