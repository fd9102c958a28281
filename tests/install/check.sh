#!/usr/bin/env bash
# A sysop's build, install and package, checked from a scratch directory:
# a plain Release build with the system's GCC and a plain Debug build with
# Clang, both with no flags added (no GoogleTest, no warnings as errors);
# `cmake --install` into a temporary prefix, which must hold exactly the
# files of expected-files.txt; and the Debian package from the same rules,
# whose file list must be the same with the package's own files added, whose
# changelog must name the package's version, and which lintian must pass
# without an error or a warning. As root the package is also installed with
# apt and its programs run, then it is removed again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc)

fail() { echo "install check: $*" >&2; exit 1; }

plain_build() {  # directory, then CMake options
  local dir=$1; shift
  echo "== plain build: $*"
  cmake -S "$source" -B "$dir" "$@" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "configure failed: $*"; }
  cmake --build "$dir" -j"$jobs" >"$scratch/build.log" 2>&1 ||
    { tail -40 "$scratch/build.log"; fail "build failed: $*"; }
  if ls "$dir"/bin | grep -q _tests; then fail "tests were built although nobody asked for them"; fi
}

plain_build "$scratch/release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
plain_build "$scratch/debug" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++

expected=$(grep -v -e '^#' -e '^deb ' "$here/expected-files.txt" | sort)
expected_in_package=$(grep -v '^#' "$here/expected-files.txt" | sed 's/^deb //' | sort)

echo "== install into a temporary prefix"
cmake --install "$scratch/release" --prefix "$scratch/prefix" >/dev/null
installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort)
diff <(echo "$expected") <(echo "$installed") || fail "the install holds other files than expected-files.txt"
for program in $(cd "$scratch/prefix/bin" && ls); do
  "$scratch/prefix/bin/$program" --version | grep -qx "$program [0-9.]*" ||
    fail "$program --version does not say its name and version"
done
for page in "$scratch"/prefix/share/man/man1/*.1.gz; do
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "manual page $page: $warnings"
  fi
done

echo "== Debian package"
(cd "$scratch/release" && cpack -G DEB >/dev/null)
package=$(ls "$scratch"/release/pelnix_*.deb)
packaged=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
diff <(echo "$expected_in_package") <(echo "$packaged") ||
  fail "the package holds other files than expected-files.txt"
version=$(dpkg-deb -f "$package" Version)
mkdir "$scratch/unpacked" && dpkg-deb -x "$package" "$scratch/unpacked"
gzip -dc "$scratch/unpacked/usr/share/doc/pelnix/changelog.Debian.gz" >"$scratch/changelog"
changelog_version=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the package is $version but its changelog's latest entry is $changelog_version"
# The package must ask for a C library at least as new as the newest symbol
# version its programs use.
needed=$(objdump -T "$scratch"/unpacked/usr/bin/* | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
declared=$(dpkg-deb -f "$package" Depends | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
[ -n "$declared" ] && dpkg --compare-versions "$declared" ge "$needed" ||
  fail "the package depends on libc6 (>= ${declared:-nothing}) but its programs need GLIBC_$needed"
echo "== lintian"
lintian --fail-on error,warning "$package" || fail "lintian found errors or warnings in the package"

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W pelnix >/dev/null 2>&1; then
  echo "== apt install of the package"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
  for program in $(cd "$scratch/unpacked/usr/bin" && ls); do
    "/usr/bin/$program" --version >/dev/null || fail "the installed $program does not run"
  done
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pelnix >/dev/null
fi
echo "== install check passed"
