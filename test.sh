#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test: the GCC build, then the Clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer (both with the tests and
# warnings as errors), then a sysop's plain builds, the install and the
# package, then every fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh cmake g++ clang libgtest-dev libgmock-dev libclang-rt-14-dev \
  faketime inetutils-telnet python3 python3-pyte e2fsprogs groff-base clang-format-14

# The sources as the committed .clang-format lays them out.
scripts/check-format.sh

jobs=$(nproc)
run_suite() {  # build directory, then CMake options
  local dir=$1; shift
  cmake -S . -B "$dir" -DBUILD_TESTING=ON -DPELNIX_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DPELNIX_SANITIZE=ON

# A sysop's plain build, the install and the Debian package.
tests/install/check.sh

# The fuzz targets, each for a bounded time (FUZZ_SECONDS, 30 by default).
fuzz/run.sh
