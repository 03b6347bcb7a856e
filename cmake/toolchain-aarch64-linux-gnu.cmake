# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu,
# against Debian's multiarch arm64 libraries (scripts/setup.sh arm64), which
# live beside the machine's own under /. The tests run under qemu with those
# libraries: the cross toolchain's own libc (-L /usr/aarch64-linux-gnu) hangs
# threaded programs there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# pkg-config finds the arm64 libraries and the shared data (wayland-protocols).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
