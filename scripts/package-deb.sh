#!/usr/bin/env bash
# Builds a Debian package of both programs in a scratch folder outside the tree, the way a
# packager would: debhelper's dh with the CMake build system, the games layout, the tests run
# under the standard build flags, then lintian over the result.
#   scripts/package-deb.sh [SCRATCH_FOLDER]
# Packs the tracked files as they are in the worktree. Needs debhelper, lintian and the build
# dependencies below (as root it installs what is missing).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="${1:-$(mktemp -d /tmp/titscr-deb.XXXXXX)}"
mkdir -p "$scratch"

needs=(debhelper lintian dpkg-dev fakeroot g++ cmake ninja-build pkg-config libncurses-dev
       libgtest-dev libvterm-dev)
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
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

version="$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
pkg=titscr-programs
src="$scratch/$pkg-$version"
rm -rf "$src"
mkdir -p "$src"
(cd "$here" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$src"

mkdir -p "$src/debian/source"
echo "3.0 (native)" >"$src/debian/source/format"
cat >"$src/debian/control" <<EOF
Source: $pkg
Section: games
Priority: optional
Maintainer: The titscr developers <titscr@example.org>
Build-Depends: debhelper-compat (= 13), cmake, ninja-build, pkg-config, libncurses-dev,
 libgtest-dev <!nocheck>, libvterm-dev <!nocheck>
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: $pkg
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: sentence generator and dice board game for the text terminal
 Two console programs in an 80x25 colour text screen: blathermill keeps
 lists of subjects, verbs and reasons and puts endless random sentences
 together from them (also without the screen, for scripts); gobrikboard is a
 dice board game for two to four players at one keyboard, in which the
 Gobrik chases dots and is chased by ghosts.
EOF
cat >"$src/debian/rules" <<'EOF'
#!/usr/bin/make -f
export DEB_BUILD_MAINT_OPTIONS = hardening=+all

%:
	dh $@ --buildsystem=cmake+ninja

override_dh_auto_configure:
	dh_auto_configure -- -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games \
	  -DBUILD_TESTING=$(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),OFF,ON)

# The licence is in debian/copyright.
execute_after_dh_auto_install:
	rm -rf debian/tmp/usr/share/doc debian/titscr-programs/usr/share/doc/titscr_programs
EOF
chmod +x "$src/debian/rules"
cat >"$src/debian/changelog" <<EOF
$pkg ($version) unstable; urgency=medium

  * Release $version.

 -- The titscr developers <titscr@example.org>  $(date -R -d @"$(git -C "$here" log -1 --format=%ct)")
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

echo "== dpkg-buildpackage in $src"
(cd "$src" && dpkg-buildpackage -us -uc -b)
echo "== lintian"
lintian --info --display-info "$scratch/${pkg}_${version}_"*.changes
echo "== $(ls "$scratch"/*.deb)"
