#!/usr/bin/env bash
# scripts/cross-test.sh ARCH (arm64 or armhf): builds the system and its
# tests for that Debian architecture with Debian's cross compiler in
# build-ARCH/, runs the test suite there under qemu-user, and makes the
# ARCH package (build-ARCH/pelnix_*_ARCH.deb).
#
# The target's programs run on the build machine through the static qemu
# registered in binfmt_misc (with the fix-binary flag, so it works inside
# any process), against Debian's ARCH runtime (libc6:ARCH and the C++
# runtime, installed by multiarch): an emulated test that starts the door,
# and a Python test that starts the trial host, run them as on a board.
# The script registers qemu-ARCH itself when it is not registered, and says
# so. Where binfmt_misc is refused, only the unit tests run, each under
# qemu-ARCH as CTest's emulator, and the end-to-end tests are skipped with
# the reason. qemu is never given a library root of its own (-L): two C
# libraries in one emulated process make every fork() spin.
#
# PELNIX_CROSS_TESTS, when set, is a CTest regular expression of the tests
# to run (all of them when unset). The sanitizer builds stay native:
# AddressSanitizer does not run under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)

arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu qemu=aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=arm ;;
  *) echo "usage: scripts/cross-test.sh arm64|armhf" >&2; exit 2 ;;
esac
build=$source/build-$arch
jobs=$(nproc)

# The target's runtime comes from Debian's ARCH packages, which needs the
# architecture known to dpkg.
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The $arch runtime packages need the architecture added first:"
    echo "  sudo dpkg --add-architecture $arch"
    exit 1
  fi
  echo "Adding the Debian architecture $arch for its runtime packages"
  dpkg --add-architecture "$arch"
fi
scripts/ensure-packages.sh cmake googletest "g++-$triplet" qemu-user-static binfmt-support \
  dpkg-dev file python3 python3-pyte inetutils-telnet e2fsprogs \
  "libc6:$arch" "libstdc++6:$arch" "libgcc-s1:$arch"

# binfmt_misc: mounted if it is not, then qemu-ARCH enabled from the entry
# that qemu-user-static gives binfmt-support.
binfmt=/proc/sys/fs/binfmt_misc
binfmt_reason=""
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
    binfmt_reason="binfmt_misc is not mounted and cannot be mounted here"
fi
if [ -z "$binfmt_reason" ] && ! grep -qx enabled "$binfmt/qemu-$qemu" 2>/dev/null; then
  if update-binfmts --enable "qemu-$qemu" </dev/null >/dev/null 2>&1 &&
     grep -qx enabled "$binfmt/qemu-$qemu" 2>/dev/null; then
    echo "Enabled qemu-$qemu in binfmt_misc, so the build machine runs $arch programs"
  else
    binfmt_reason="qemu-$qemu cannot be enabled in binfmt_misc here"
  fi
fi
if [ -z "$binfmt_reason" ] && ! grep -qx "flags: .*F.*" "$binfmt/qemu-$qemu"; then
  binfmt_reason="qemu-$qemu is in binfmt_misc without the fix-binary flag (F)"
fi

# GoogleTest, built for the target from Debian's sources with the flags the
# project builds with (64-bit file offsets and time on a 32-bit target).
toolchain=$source/cmake/toolchains/$triplet.cmake
gtest=$build/googletest
if [ ! -e "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for $arch"
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" \
    -DCMAKE_PROJECT_INCLUDE="$source/cmake/large_files.cmake" >/dev/null
  cmake --build "$gtest/build" -j"$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

echo "== build for $arch"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON -DPELNIX_WERROR=ON -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/qemu-$qemu-static" >/dev/null
cmake --build "$build" -j"$jobs"

echo "== tests for $arch under qemu-$qemu"
selection=()
[ -n "${PELNIX_CROSS_TESTS:-}" ] && selection=(-R "$PELNIX_CROSS_TESTS")
if [ -n "$binfmt_reason" ]; then
  # Only the unit tests' programs (every *_tests but the end-to-end one)
  # run without binfmt_misc: the others start the target's programs.
  unit=$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, os, re, sys
names = [t["name"] for t in json.load(sys.stdin)["tests"]
         if any(os.path.isfile(a) and a.endswith("_tests") and not a.endswith("/e2e_tests")
                for a in t.get("command", []))]
print("^(" + "|".join(re.escape(n) for n in names) + ")$")')
  echo "End-to-end tests skipped: $binfmt_reason; the unit tests run under qemu-$qemu-static"
  selection=(-R "$unit")
fi
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 1200 "${selection[@]}")

echo "== package for $arch"
(cd "$build" && rm -f pelnix_*.deb && cpack -G DEB >/dev/null)
package=$(ls "$build"/pelnix_*_"$arch".deb)
dpkg-deb -I "$package"
