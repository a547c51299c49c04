#!/usr/bin/env bash
# Builds the tracked files of this worktree in two folders of different names and depths and
# checks that both programs come out byte for byte the same, for each build type given
# (default: none, Release and RelWithDebInfo), and that neither names its build folder.
#   scripts/reproducible-check.sh [BUILD_TYPE...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -gt 0 ] || set -- "" Release RelWithDebInfo
scratch="$(mktemp -d /tmp/titscr-repro.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
a="$scratch/a/src"
b="$scratch/somewhere/much/deeper/src"
for d in "$a" "$b"; do
  mkdir -p "$d"
  (cd "$here" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$d"
done
status=0
for t in "$@"; do
  echo "== build type '${t:-none}'"
  for d in "$a" "$b"; do
    cmake -S "$d" -B "$d/build" -G Ninja -DCMAKE_BUILD_TYPE="$t" >/dev/null
    cmake --build "$d/build" >/dev/null
  done
  for p in blathermill/blathermill gobrikboard/gobrikboard; do
    sha256sum "$a/build/$p" "$b/build/$p" | sed "s|$scratch/||"
    if ! cmp -s "$a/build/$p" "$b/build/$p"; then
      echo "DIFFERENT: $p"
      status=1
    elif grep -q -a -F "$scratch" "$a/build/$p"; then
      echo "NAMES ITS FOLDER: $p"
      status=1
    else
      echo "identical: $p"
    fi
  done
  rm -rf "$a/build" "$b/build"
done
exit $status
