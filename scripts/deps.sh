#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed. As root it installs
# what is missing, keeping the package tools' chatter (debconf's included) off the terminal unless
# they fail; otherwise it prints the exact command and fails.
set -euo pipefail

# The window needs SDL2 and zlib to build (and Xlib's headers, which SDL's reach for) and
# console-setup-linux's VGA fonts (FullGreek-VGA16, Uni2-VGA16) to run; its end-to-end test runs
# it under Xvfb, types with xdotool and takes its picture with xwd. A plain build leaves the
# window out when SDL2 is missing.
# tmux: the end-to-end test of playing from two terminals through one tmux session.
# The page: Debian's emscripten (which needs node-acorn for its JavaScript), and chromium, in
# which its tests and benchmark run it (through the npm package playwright-core, which npm
# installs into tests/web/node_modules).
web=(emscripten node-acorn chromium)
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libvterm-dev clang
          libclang-rt-14-dev groff-base mandoc appstream bsdutils libsdl2-dev zlib1g-dev
          libx11-dev console-setup-linux xdotool
          # the benchmark inside real multiplexers, the colour test in a real xterm, tmux play,
          # full blocks in st (whose font leaves seams between rows of them; DejaVu for its font)
          tmux screen xvfb xterm xfonts-base x11-apps netpbm stterm fonts-dejavu-core
          # the colours and blocks in qterminal and cool-retro-term (OpenGL through Mesa's
          # software renderer; its settings written with sqlite3)
          qterminal cool-retro-term libgl1-mesa-dri sqlite3 "${web[@]}")
# What ./run needs: the compiler and the terminal's curses, and for --window SDL2, zlib and
# Xlib's headers to build it and the console fonts to run it.
[ "${1:-}" = "--run-only" ] && packages=(g++ cmake ninja-build pkg-config libncurses-dev
                                         libsdl2-dev zlib1g-dev libx11-dev console-setup-linux)
# ./run web: the same, whose window build's tools draw the page's glyphs and icons, and
# emscripten.
[ "${1:-}" = "--web" ] && packages=(g++ cmake ninja-build pkg-config libncurses-dev libsdl2-dev
                                     zlib1g-dev libx11-dev console-setup-linux emscripten
                                     node-acorn)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with a node of its own (not Debian's): Debian's is asked for only without one.
if [ "${1:-}" != "--run-only" ] && [ "${1:-}" != "--web" ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true
# What the package tools say, shown only when they fail.
quietly() {
  local out
  if ! out="$("$@" 2>&1 </dev/null)"; then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}
quietly apt-get update -qq
quietly apt-get install -y -qq "${missing[@]}"
