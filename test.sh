#!/usr/bin/env bash
# Builds and runs every test: the GCC build, then the Clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for
# a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh

jobs=$(nproc)
run_suite() {  # build directory, then CMake options
  local dir=$1; shift
  cmake -S . -B "$dir" -DBUILD_TESTING=ON -DPELNIX_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DPELNIX_SANITIZE=ON

# The fuzz targets, each for a bounded time (FUZZ_SECONDS, 30 by default).
fuzz/run.sh
