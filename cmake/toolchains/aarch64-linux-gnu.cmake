# Cross-building for 64-bit ARM (a Raspberry Pi 3, 4 or 5 under a 64-bit
# system) with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# The target's headers and libraries are the cross packages' under
# /usr/aarch64-linux-gnu; programs, such as the compiler, are the build
# machine's. scripts/cross-test.sh builds, tests and packages with it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PELNIX_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
