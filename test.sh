#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test: the GCC build at
# Release in build-gcc/, then the Clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (both with the tests and warnings
# as errors), then a sysop's plain builds, the install and the package in a
# scratch directory, then the suite built for ARM64 and run under qemu-user
# in build-arm64/, then every fuzz target for a bounded time in
# build-fuzz/. It never touches build/, which stays the sysop's own plain
# build (the README's), so that build never inherits the tests' options.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh cmake g++ clang libgtest-dev libgmock-dev libclang-rt-14-dev \
  faketime inetutils-telnet python3 python3-pyte e2fsprogs groff-base clang-format-14 \
  dpkg-dev file lintian binkd crashmail

# The sources as the committed .clang-format lays them out.
scripts/check-format.sh

jobs=$(nproc)
run_suite() {  # build directory, then CMake options
  local dir=$1; shift
  cmake -S . -B "$dir" -DBUILD_TESTING=ON -DPELNIX_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

# Release, as a sysop builds, so the code and the tests stay free of the
# warnings GCC gives only with its full optimisation.
run_suite build-gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DPELNIX_SANITIZE=ON

# A sysop's plain build, the install and the Debian package.
tests/install/check.sh

# The whole suite built for ARM64 with Debian's cross compiler and run
# under qemu-user, and the ARM64 package.
scripts/cross-test.sh arm64

# The fuzz targets, each for a bounded time (FUZZ_SECONDS, 30 by default).
fuzz/run.sh
