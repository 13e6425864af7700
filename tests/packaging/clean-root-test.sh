#!/usr/bin/env bash
# Installs a built package into a clean Debian 12 root made for the purpose (mmdebstrap, from
# the network), with nothing but what the package depends on, and starts the installed program
# there under Xvfb with --check-display: it fails when the toolbar icons draw nothing or the
# captions lack their glyphs, and the toolbar as it was drawn in that root is copied out.
#
#   clean-root-test.sh PACKAGE.deb OUTPUT-FOLDER
#
# Needs root (or a user namespace mmdebstrap can use) and the Debian mirror; takes a few minutes,
# so it runs on demand (scripts/package --check), not in the test suite.
set -euo pipefail
deb=$(readlink -f "$1")
out=$(readlink -f "$2")
mkdir -p "$out"
mirror=${LUMENO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mode=root
[ "$(id -u)" -eq 0 ] || mode=unshare
# xvfb and xauth are the test's own tools; the program gets only the package's dependencies
mmdebstrap --mode="$mode" --variant=apt --quiet \
  --include="$deb" --include=xvfb,xauth --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
  --customize-hook='chroot "$1" sh -c "HOME=/root xvfb-run -a -s \"-screen 0 1280x800x24\" lumeno --check-display /tmp/toolbar.png" | tee "$1/tmp/check.txt"' \
  --customize-hook="copy-out /tmp/toolbar.png $out" \
  --customize-hook="copy-out /tmp/check.txt $out" \
  --customize-hook='chroot "$1" dpkg-query -W -f="\${Package} \${Version}\n" lumeno fonts-noto-cjk fonts-wqy-microhei breeze-icon-theme libqt6svg6 2>/dev/null | tee "$1/tmp/packages.txt" || true' \
  --customize-hook="copy-out /tmp/packages.txt $out" \
  bookworm /dev/null "$mirror"
grep -q '^ok:' "$out/check.txt" || { echo "the installed program does not show its icons and captions:"; cat "$out/check.txt"; exit 1; }
echo "clean root: $(tr '\n' ' ' <"$out/packages.txt")"
echo "toolbar as drawn there: $out/toolbar.png"
