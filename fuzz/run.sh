#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ in build-fuzz/ and runs each for
# FUZZ_SECONDS (default 30) from its seed corpus in fuzz/corpus/<target>/.
# Fails when a target crashes, leaks, hangs or disagrees with its model; the
# input that did it is left in build-fuzz/artifacts/<target>/.
#   fuzz/run.sh              every target
#   fuzz/run.sh key_decoder  only the ones named
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DPELNIX_FUZZ=ON -DPELNIX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pelnix_fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    [ -x "$build/bin/fuzz_$name" ] && targets+=("$name")
  done
fi

failed=()
for name in "${targets[@]}"; do
  work=$build/corpus/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
  echo "== fuzz_$name for ${seconds}s"
  # New inputs go to the work corpus; the seeds in the repository stay as
  # they are. A hang of more than 10 s on one input counts as a failure.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" \
    >"$build/fuzz_$name.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/fuzz_$name.log" || true
  else
    echo "fuzz_$name FAILED; see $build/fuzz_$name.log and $artifacts/"
    tail -n 30 "$build/fuzz_$name.log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz targets held: ${targets[*]}"
