#!/usr/bin/env bash
# Packs the program from a build directory, installs the package into a fresh root with dpkg
# --root, and runs the installed lumeno-admin there: init lays out a home, check finds its
# account set as described. Exits 77 (skipped) when dpkg or cpack is missing.
set -euo pipefail
build=$1
for tool in dpkg dpkg-deb cpack dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/dist" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/dist/lumeno_*.deb)
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log"; exit 1; }
for f in usr/bin/lumeno usr/bin/lumeno-admin usr/share/applications/lumeno.desktop \
  usr/share/icons/hicolor/48x48/apps/lumeno.png usr/share/metainfo/io.lumeno.Lumeno.metainfo.xml \
  usr/share/man/man1/lumeno-admin.1.gz "usr/share/doc/lumeno/帮助文件.html"; do
  [ -e "$root/$f" ] || { echo "missing from the package: /$f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6 || { echo "no library dependencies declared"; exit 1; }
home="$work/home"
"$root/usr/bin/lumeno-admin" init --home "$home"
"$root/usr/bin/lumeno-admin" check --home "$home" | grep -q '^ok:'
echo "installed and ran $(basename "$deb")"
