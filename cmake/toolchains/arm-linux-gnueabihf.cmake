# Cross-building for 32-bit ARM with hardware floating point, Debian's
# armhf (ARMv7 and later: a Raspberry Pi 2, or a 3 or 4 under a 32-bit
# system), with Debian's g++-arm-linux-gnueabihf:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
# The target's headers and libraries are the cross packages' under
# /usr/arm-linux-gnueabihf; programs, such as the compiler, are the build
# machine's. scripts/cross-test.sh builds, tests and packages with it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PELNIX_CROSS_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
