#!/usr/bin/env bash
# Builds the programs and runs them on a fresh copy of demo/: first the door
# as a local call in this terminal (type a line and press Enter; Enter alone
# saves nothing), then the picker, which draws one entry of the same
# pelnix.dat into news.ans, and finally the display file, shown as a board
# would show it and byte for byte. Without a terminal on standard input the
# door takes what it reads there as keys and ends when the input ends.
# It needs a C++ compiler and CMake only. Every program is built into
# build/bin/ (the bridge, the moderation tool and the trial host too), for
# the README's and the sysops' guide's next steps; the tests are not, so the
# demo starts within a minute or so.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh cmake g++

echo "== Building the programs in build/bin/ (a minute or so the first time)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
# Progress and errors as they come; a failed build ends the demo here.
cmake --build build -j"$(nproc)" --target pelnix_programs |
  { grep --line-buffered -E '^\[ *[0-9]+%\] (Built target|Linking)|error|warning' || true; }
echo "== Built: $(cd build/bin && echo *)"

run=build/demo
rm -rf "$run" && cp -r demo "$run"

# A local call: no caller line, the host files of the copy (EXITINFO.BBS
# says connect speed 0), and the door's files in the copy too. The door ends
# with 255 when its keyboard input ends before the run is over.
door_code=0
(cd "$run" && FOSSIL_COM1=none RA="$PWD" ../bin/door 1 1 ./ ./) || door_code=$?

said=$(cd "$run" && ../bin/picker 2>&1)

# The display file places its text with an absolute cursor sequence, so it is
# shown on a cleared screen, with the report below it.
printf '\e[0m\e[2J\e[H'
cat "$run/news.ans"
printf '\e[0m\e[8;1H'
echo "== Above: the display file news.ans, as a board shows it."
echo "== The door ended with exit code $door_code; the last entry of pelnix.dat is now:"
tail -n 1 "$run/pelnix.dat" | tr -d '\r'
echo "== The picker said: $said"
echo "== news.ans byte for byte:"
od -c "$run/news.ans"
