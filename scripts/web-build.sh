#!/usr/bin/env bash
# Builds the page of both programs (WebAssembly through Debian's emscripten) into one static
# folder, build/web/site, and prints its path. The glyphs and icons are drawn first by the native
# build's tools, from the console fonts the window uses.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh" --web
quietly() {
  local out
  if ! out="$("$@" 2>&1)"; then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}
native="$here/build/release"
if [ ! -f "$native/build.ninja" ]; then
  quietly cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTITSCR_TESTS=OFF
fi
quietly cmake --build "$native" --target make_page_font make_icon make_blink_mask
assets="$here/build/web-assets"
mkdir -p "$assets/icons"
# Each rewritten only when it changed, so that an up-to-date page is not built again.
renew() {
  if cmp -s "$1.new" "$1"; then rm "$1.new"; else mv "$1.new" "$1"; fi
}
"$native/titscr/tools/make_page_font" "$assets/page_font.inc.new"
renew "$assets/page_font.inc"
"$native/titscr/tools/make_blink_mask" "$assets/blink-mask.png.new"
renew "$assets/blink-mask.png"
for icon in gobrikboard:192 gobrikboard:512 blathermill:192; do
  png="$assets/icons/${icon%%:*}-${icon##*:}.png"
  [ -f "$png" ] || "$native/titscr/tools/make_icon" "${icon%%:*}" "${icon##*:}" "$png"
done
# Debian's emscripten finds its JavaScript parser (node-acorn) through NODE_PATH only.
for d in /usr/share/nodejs /usr/lib/nodejs; do
  if [ -d "$d/acorn" ]; then export NODE_PATH="$d${NODE_PATH:+:$NODE_PATH}"; break; fi
done
web="$here/build/web"
# Configured again when a tree made before the blink mask does not name it.
if [ ! -f "$web/build.ninja" ] || ! grep -q '^TITSCR_PAGE_BLINK:FILEPATH=.' "$web/CMakeCache.txt"; then
  quietly emcmake cmake -S "$here" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTITSCR_WERROR=ON -DTITSCR_PAGE_FONT="$assets/page_font.inc" \
    -DTITSCR_PAGE_ICONS="$assets/icons" -DTITSCR_PAGE_BLINK="$assets/blink-mask.png"
fi
quietly cmake --build "$web" -j "${TITSCR_JOBS:-6}"
echo "$web/site"
