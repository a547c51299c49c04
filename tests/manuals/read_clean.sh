#!/bin/sh
# The manual pages and the --help texts as a reader meets them: groff lays the pages out, tables
# included, at 80 columns without a warning, mandoc's lint finds nothing at its default level
# (its style lines included, such as an input line over 80 bytes), and no line of a page or of
# --help runs past 80 columns. A --help line that is just a path is let run on: a path cannot
# be wrapped.
#   read_clean.sh PROGRAM... -- PAGE...
set -u
programs=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs="$programs $1"; shift; done
[ $# -gt 0 ] && shift
status=0
fail() { printf '%s\n' "$*"; status=1; }
for tool in groff mandoc; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
[ $status -eq 0 ] || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Lines of standard input longer than 80 characters, numbered, prefixed with `$1`.
too_wide() { LC_ALL=C.UTF-8 grep -n -E '^.{81,}' | sed "s|^\([0-9]*\):|$1: line \1: |"; }

for page in "$@"; do
  name=$(basename "$page")
  warnings=$(groff -t -man -ww -Tutf8 -rLL=80n -z "$page" 2>&1)
  [ -n "$warnings" ] && fail "$name: groff: $warnings"
  wide=$(groff -t -man -Tutf8 -rLL=80n -P-cbou "$page" 2>/dev/null | too_wide "$name")
  [ -n "$wide" ] && fail "$wide"
  # A page names its data folder under the build's prefix, however deep the build lies; an
  # installed page names it under its own, here the longest a Debian package uses.
  sed -E 's#/[^ ]*/share/(games/)?titscr#/usr/share/games/titscr#g' "$page" >"$scratch/$name"
  lint=$(cd "$scratch" && mandoc -T lint "$name" 2>&1) || [ -n "$lint" ] || lint="$name: mandoc failed"
  [ -n "$lint" ] && fail "$lint"
done
for program in $programs; do
  name=$(basename "$program")
  help=$("$program" --help) || fail "$name --help failed"
  wide=$(printf '%s\n' "$help" | too_wide "$name --help" | grep -v -E '^[^:]*: line [0-9]+:   /[^ ]*$')
  [ -n "$wide" ] && fail "$wide"
done
exit $status
