#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed. As root it installs
# what is missing; otherwise it prints the exact command and fails.
set -euo pipefail

# The window needs SDL2 and zlib to build and console-setup-linux's VGA fonts (FullGreek-VGA16,
# Uni2-VGA16) to run; its end-to-end test runs it under Xvfb, types with xdotool and takes its
# picture with xwd. A plain build leaves the window out when SDL2 is missing.
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libvterm-dev clang
          libclang-rt-14-dev libsdl2-dev zlib1g-dev console-setup-linux xvfb xdotool x11-apps)
[ "${1:-}" = "--run-only" ] && packages=(g++ cmake ninja-build pkg-config libncurses-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
