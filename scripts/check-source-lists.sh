#!/usr/bin/env bash
# Checks that every C++ source of ours is built and every test script run:
# each .cpp, and each *_test.py of tests/, is named in the CMakeLists.txt of
# its own folder, or is the main.cpp of a program that the top
# CMakeLists.txt builds in its loop of programs. A new file that nobody
# added to a list fails here with its path, instead of silently not being
# compiled or run.
set -euo pipefail
cd "$(dirname "$0")/.."
programs=$(sed -n 's/^foreach(program \(.*\))$/\1/p' CMakeLists.txt)
missing=0
while IFS= read -r source; do
  dir=$(dirname "$source")
  name=$(basename "$source")
  if [ "$name" = main.cpp ] && [[ " $programs " == *" $dir "* ]]; then continue; fi
  if [ -f "$dir/CMakeLists.txt" ] && grep -qE "(^|[[:space:](/])${name//./\\.}([[:space:])]|\$)" "$dir/CMakeLists.txt"; then
    continue
  fi
  echo "check-source-lists: $source is listed in no target (add it to $dir/CMakeLists.txt)" >&2
  missing=1
done < <({
  find . -name '*.cpp' -not -path './build*' -not -path './.git/*' -printf '%P\n'
  find tests -name '*_test.py'
} | sort)
exit $missing
