#!/usr/bin/env bash
# Builds the door, the picker, the benchmarks and their baselines into
# build-bench/ (RelWithDebInfo), and the door of an earlier commit (the base,
# from its own sources) into build-bench-base/, and prints one table: every figure beside
# its baseline measured in the same run, round by round, with the goal and
# whether it was met. The table is headed by the date and the machine, and
# is also left in build-bench/last-run.md. Takes one to two minutes; --quick
# runs fewer and shorter rounds (about half a minute).
#
# Usage: bench/run.sh [--quick] [--serial DEVICE]
#   --serial DEVICE  also measures a door on that serial line, whose DCD must
#                    be raised (a modem or a null-modem cable with DCD wired)
# BENCH_JOBS sets the build's parallel jobs (all cores when unset).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
log="$build/bench-build.log"
jobs="${BENCH_JOBS:-$(nproc)}"
# The door that the screen's CPU is held against: the last commit before the
# platform seam took screens in runs.
base_commit=504564b
base="$root/build-bench-base"

quick=()
serial=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --serial)
      [ $# -ge 2 ] || { echo "bench: --serial needs a device" >&2; exit 2; }
      serial=(--serial "$2")
      shift
      ;;
    *) echo "usage: bench/run.sh [--quick] [--serial DEVICE]" >&2; exit 2 ;;
  esac
  shift
done

mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELNIX_BENCH=ON -DPELNIX_WERROR=ON &&
       cmake --build "$build" -j"$jobs" --target pelnix_bench_all; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "bench: the build failed; the whole log is in $log" >&2
  exit 1
fi

# The base door, built once from its commit's own tree (git archive), with
# the same build type.
if [ "$(cat "$base/commit" 2>/dev/null || true)" != "$base_commit" ] || [ ! -x "$base/build/bin/door" ]; then
  rm -rf "$base"
  mkdir -p "$base/source"
  if ! { git -C "$root" archive "$base_commit" | tar -x -C "$base/source" &&
         cmake -S "$base/source" -B "$base/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&
         cmake --build "$base/build" -j"$jobs" --target door_program; } >"$base/build.log" 2>&1; then
    tail -n 30 "$base/build.log" >&2
    echo "bench: the base door ($base_commit) did not build; the whole log is in $base/build.log" >&2
    exit 1
  fi
  echo "$base_commit" >"$base/commit"
fi

model="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
cores_per_socket="$(lscpu | sed -n 's/^Core(s) per socket: *//p' | head -n 1)"
sockets="$(lscpu | sed -n 's/^Socket(s): *//p' | head -n 1)"
cores=$(( ${cores_per_socket:-0} * ${sockets:-1} ))
[ "$cores" -gt 0 ] || cores="$(nproc)"

# The commit measured, with -dirty when the tree had changes of its own.
commit="$(git -C "$root" describe --always --dirty 2>/dev/null || true)"

# Other work on the machine widens the spread of every figure: the load
# before the run is shown with the machine.
read -r load _ </proc/loadavg

bin="$build/bin"
out="$build/last-run.md"
{
  echo "$(date -u +%F), ${model:-unknown CPU}, $cores cores, load $load before the run${quick:+, --quick}${commit:+, at $commit}"
  echo
  "$bin/idle_bench" "$bin" --head "${quick[@]}" "${serial[@]}"
  "$bin/screen_bench" "$bin" --base "$base/build/bin/door" "${quick[@]}"
  "$bin/echo_bench" "$bin" "${quick[@]}"
  "$bin/flood_bench" "$bin" "${quick[@]}"
  "$bin/picker_bench" "$bin" "${quick[@]}"
  "$bin/save_bench" "$bin" "${quick[@]}"
  "$bin/trialhost_bench" "$bin" "${quick[@]}"
} | tee "$out"

missed="$(grep -c '| missed  |$' "$out" || true)"
echo
if [ "$missed" -gt 0 ]; then
  echo "$missed figure(s) missed their goal."
else
  echo "Every figure with a goal met it."
fi
