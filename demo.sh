#!/usr/bin/env bash
# Builds the programs and runs them on a fresh copy of demo/: the picker
# draws one entry of demo/pelnix.dat into news.ans, then the display file is
# shown as a board would show it, and byte for byte.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j"$(nproc)" --target picker_program >/dev/null

run=build/demo
rm -rf "$run" && cp -r demo "$run"

said=$(cd "$run" && ../bin/picker 2>&1)

# The display file places its text with an absolute cursor sequence, so it is
# shown on a cleared screen, with the report below it.
printf '\e[2J\e[H'
cat "$run/news.ans"
printf '\e[0m\e[8;1H'
echo "== Above: the display file news.ans, as a board shows it."
echo "== The picker said: $said"
echo "== news.ans byte for byte:"
od -c "$run/news.ans"
