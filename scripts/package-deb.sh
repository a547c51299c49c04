#!/usr/bin/env bash
# Builds the Debian packages of both programs in a scratch folder outside the tree, the way a
# packager would: debhelper's dh with the CMake build system, blathermill in /usr/bin and the game
# in /usr/games, each with its window, desktop entry and icons, the tests run under the standard
# build flags, then lintian over the result. It builds twice, in folders of different names and
# depths, under different time zones, umasks and locales (and, as root, users), and fails unless
# both builds give the same .deb files.
#   scripts/package-deb.sh [SCRATCH_FOLDER]
# Packs the tracked files as they are in the worktree. Needs debhelper, lintian and the build
# dependencies below (as root it installs what is missing).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="${1:-$(mktemp -d /tmp/titscr-deb.XXXXXX)}"
mkdir -p "$scratch"
scratch="$(cd "$scratch" && pwd)"

needs=(debhelper lintian dpkg-dev fakeroot g++ cmake ninja-build pkg-config libncurses-dev
       libsdl2-dev zlib1g-dev libx11-dev console-setup-linux libgtest-dev libvterm-dev groff-base
       mandoc appstream desktop-file-utils xvfb xdotool x11-apps)
missing=()
for p in "${needs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  # The package tools' chatter (debconf's included) only when they fail.
  if ! out="$(DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true \
              apt-get install -y -qq "${missing[@]}" 2>&1 </dev/null)"; then
    printf '%s\n' "$out" >&2
    exit 1
  fi
fi

version="$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
pkg=titscr-programs
# The date of the commit packed, in UTC: the changelog's date, and so SOURCE_DATE_EPOCH and every
# file date in the packages, must not depend on the builder's time zone.
date="$(TZ=UTC date -R -d @"$(git -C "$here" log -1 --format=%ct)")"

# Writes the source package into the folder $1.
make_source() {
  local src="$1"
  rm -rf "$src"
  mkdir -p "$src/debian/source"
  (cd "$here" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$src"
  echo "3.0 (native)" >"$src/debian/source/format"
  cat >"$src/debian/control" <<EOF
Source: $pkg
Section: misc
Priority: optional
Maintainer: The titscr developers <titscr@example.org>
Build-Depends: debhelper-compat (= 13), cmake, ninja-build, pkg-config, libncurses-dev,
 libsdl2-dev, zlib1g-dev, libx11-dev, console-setup-linux,
 libgtest-dev <!nocheck>, libvterm-dev <!nocheck>, groff-base <!nocheck>, mandoc <!nocheck>,
 appstream <!nocheck>, desktop-file-utils <!nocheck>, xvfb <!nocheck>, xdotool <!nocheck>,
 x11-apps <!nocheck>
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: blathermill
Section: text
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}, libsdl2-2.0-0 (>= 2.0.12), console-setup-linux
Description: endless random sentences from lists that you keep
 A console program in an 80x25 colour text screen that keeps lists of
 subjects, verbs and reasons, edited entry by entry from a menu and saved
 as data files, and puts endless random sentences together from them at the
 pace you choose. Without the screen it prints a given number of sentences
 for a script or a shell's login.
 .
 It runs in the terminal, or from the desktop's menu in a window of its own
 that shows the PC's text screen exactly, in the VGA font of the console.

Package: gobrikboard
Section: games
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}, libsdl2-2.0-0 (>= 2.0.12), console-setup-linux
Description: dice board game of chasing and being chased
 A console game in an 80x25 colour text screen for two to four players at
 one keyboard, any of them played by the computer. One player is the
 Gobrik, who chases dots, pellets and fruit and is chased by the ghosts the
 others play; a ghost that catches the Gobrik becomes the Gobrik. Each turn
 the player stops two spinning dice and steers the piece one cell a step.
 .
 It runs in the terminal, or from the desktop's menu in a window of its own
 that shows the PC's text screen exactly, in the VGA font of the console.
EOF
  cat >"$src/debian/rules" <<'EOF'
#!/usr/bin/make -f
export DEB_BUILD_MAINT_OPTIONS = hardening=+all
# Stack clash protection, which later releases of dpkg add to hardening=+all. Their control-flow
# protection is left out: this release's C start files carry no such mark, so a program built
# with it would not be marked either.
export DEB_CXXFLAGS_MAINT_APPEND = -fstack-clash-protection

%:
	dh $@ --buildsystem=cmake+ninja

override_dh_auto_configure:
	dh_auto_configure -- -DTITSCR_GAMES_LAYOUT=ON \
	  -DBUILD_TESTING=$(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),OFF,ON)
EOF
  chmod +x "$src/debian/rules"
  cat >"$src/debian/blathermill.install" <<'EOF'
usr/bin/blathermill
usr/share/applications/blathermill.desktop
usr/share/icons/hicolor/*/apps/blathermill.png
usr/share/man/man1/blathermill.1
usr/share/metainfo/org.example.titscr.blathermill.metainfo.xml
usr/share/titscr/SAMPLE.BMD
EOF
  cat >"$src/debian/gobrikboard.install" <<'EOF'
usr/games/gobrikboard
usr/share/applications/gobrikboard.desktop
usr/share/games/titscr/board.dat
usr/share/icons/hicolor/*/apps/gobrikboard.png
usr/share/man/man6/gobrikboard.6
usr/share/metainfo/org.example.titscr.gobrikboard.metainfo.xml
EOF
  # lintian reads "itself" cut short where the linker merged the endings of two strings.
  echo "blathermill: spelling-error-in-binary itsel itself [usr/bin/blathermill]" \
    >"$src/debian/blathermill.lintian-overrides"
  # The licence is in debian/copyright.
  echo "usr/share/doc/titscr_programs/LICENSE" >"$src/debian/not-installed"
  cat >"$src/debian/changelog" <<EOF
$pkg ($version) unstable; urgency=medium

  * Release $version.

 -- The titscr developers <titscr@example.org>  $date
EOF
  {
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: $pkg"
    echo
    echo "Files: *"
    echo "Copyright: 2026 The titscr developers"
    echo "License: Expat"
    sed -n '/^Permission/,$p' "$here/LICENSE" | sed 's/^$/./; s/^/ /'
  } >"$src/debian/copyright"
}

# The two builds differ in all that must not matter: the folder's name and depth, the time zone,
# the umask, the locale and, where this script may change it, the user.
first="$scratch/first"
second="$scratch/the/second/build"
rm -rf "$first" "$scratch/the"
make_source "$first/$pkg-$version"
make_source "$second/$pkg-$version"
as_other=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  chown -R nobody "$second"
  chmod o+x "$scratch"  # mktemp makes it private; the other user must reach its build
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

echo "== dpkg-buildpackage in $first/$pkg-$version"
(cd "$first/$pkg-$version" && umask 022 &&
  TZ=Asia/Kathmandu LC_ALL=C.UTF-8 dpkg-buildpackage -us -uc -b)
echo "== lintian"
lintian --pedantic --info --display-info "$first/${pkg}_${version}_"*.changes

echo "== dpkg-buildpackage in $second/$pkg-$version${as_other:+ as nobody}"
(cd "$second/$pkg-$version" && umask 077 &&
  "${as_other[@]}" env HOME="$second" TZ=America/St_Johns LC_ALL=C dpkg-buildpackage -us -uc -b)

echo "== the two builds compared"
status=0
for deb in "$first"/*.deb; do
  name="$(basename "$deb")"
  sha256sum "$deb" "$second/$name" | sed "s|$scratch/||"
  if cmp -s "$deb" "$second/$name"; then
    echo "identical: $name"
  else
    echo "DIFFERENT: $name"
    status=1
  fi
done
if [ "$(cd "$first" && ls ./*.deb)" != "$(cd "$second" && ls ./*.deb)" ]; then
  echo "DIFFERENT: the builds made different sets of packages"
  status=1
fi
# Installed, then removed, then installed again and purged, in a root of its own: every file the
# packages bring goes each time, and nothing is left behind.
echo "== install, remove, install and purge"
root="$scratch/root"
rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
empty="$(cd "$root" && find . | sort)"
# dpkg on that root; what it says only when it fails (it warns of the libraries that root lacks).
in_root() {
  local out
  out="$(dpkg --root="$root" --force-depends --force-script-chrootless "$@" 2>&1)" ||
    { printf '%s\n' "$out"; return 1; }
}
for way in --remove --purge; do
  in_root --install "$first"/blathermill_*.deb "$first"/gobrikboard_*.deb
  for f in usr/bin/blathermill usr/games/gobrikboard usr/share/titscr/SAMPLE.BMD \
           usr/share/games/titscr/board.dat usr/share/applications/blathermill.desktop \
           usr/share/applications/gobrikboard.desktop \
           usr/share/icons/hicolor/48x48/apps/gobrikboard.png; do
    [ -f "$root/$f" ] || { echo "NOT INSTALLED: /$f"; status=1; }
  done
  in_root "$way" blathermill gobrikboard
  left="$(cd "$root" && find . | sort | grep -v -x -F "$empty" | grep -v '^\./var/lib/dpkg' || true)"
  if [ -n "$left" ]; then
    echo "LEFT AFTER ${way#--}:"
    printf '%s\n' "$left"
    status=1
  else
    echo "nothing left after ${way#--}"
  fi
done

echo "== $(ls "$first"/*.deb)"
exit $status
