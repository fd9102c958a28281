#!/usr/bin/env bash
# Builds the door, the picker and the benchmarks into build-bench/
# (RelWithDebInfo) and runs every benchmark, printing one table headed by
# the date and the machine. Takes about half a minute, most of it the door's
# 10 s of idling and its two closing pauses.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
log="$build/bench-build.log"

mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELNIX_BENCH=ON -DPELNIX_WERROR=ON &&
       cmake --build "$build" -j"$(nproc)" \
         --target door_program picker_program door_bench picker_bench; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "bench: the build failed; the whole log is in $log" >&2
  exit 1
fi

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "$(date -u +%F), $(nproc) cores, ${cpu:-unknown CPU}"
echo
printf '| %-44s | %-22s | %-18s | %-4s |\n' "Benchmark" "Figure" "Goal" "Met"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..24})" \
  "$(printf -- '-%.0s' {1..20})" "------"
"$build/bin/door_bench" "$build/bin"
"$build/bin/picker_bench" "$build/bin"
