#!/usr/bin/env bash
# Removes what `cmake --install` put in place from the build folder BUILD (build/release when not
# given): every file its install_manifest.txt lists, then each folder of theirs left empty, up to
# the folder all of them share (the prefix's own folders, such as ~/.local, stay).
#   scripts/uninstall.sh [BUILD]
set -euo pipefail
build="${1:-build/release}"
manifest="$build/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "uninstall: no $manifest: nothing was installed from $build" >&2
  exit 1
fi
mapfile -t files < "$manifest"
[ ${#files[@]} -gt 0 ] || exit 0
# The deepest folder every installed file lies in.
top="$(dirname "${files[0]}")"
for f in "${files[@]}"; do
  while [ "${f#"$top"/}" = "$f" ]; do top="$(dirname "$top")"; done
done
for f in "${files[@]}"; do rm -f -- "$f"; done
# Deepest first, so that a folder whose subfolders were emptied is empty in its turn.
for f in "${files[@]}"; do
  d="$(dirname "$f")"
  while [ "$d" != "$top" ] && [ "${d#"$top"/}" != "$d" ]; do
    printf '%s\n' "$d"
    d="$(dirname "$d")"
  done
done | sort -ru | while IFS= read -r d; do
  rmdir -- "$d" 2>/dev/null || true
done
echo "uninstall: removed ${#files[@]} files installed under $top"
