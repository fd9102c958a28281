#!/usr/bin/env bash
# Checks that every C++ source of ours is formatted as the committed
# .clang-format says, with clang-format 14 (Debian 12's; other versions lay
# some constructs out differently, so the version is pinned). With --fix it
# formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=clang-format-14
command -v "$tool" >/dev/null || { echo "check-format: $tool is not installed" >&2; exit 1; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.h.in')
if [ "${1:-}" = --fix ]; then
  "$tool" -i "${sources[@]}"
else
  "$tool" --dry-run --Werror "${sources[@]}"
fi
