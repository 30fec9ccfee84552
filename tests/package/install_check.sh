#!/bin/sh
# install_check.sh BUILD_DIR SOURCE_DIR: installs the game into a staging
# prefix and checks what a desktop reads from it: the menu entry and the
# software-centre data pass their validators, every icon size is there at
# its size, the manual and the licence are installed, the program carries
# no path of the source or build tree and finds its data from where it is.
set -eu
build=$1
source=$2
for tool in desktop-file-validate appstreamcli strings; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" --strip >/dev/null
share=$stage/usr/share

desktop-file-validate "$share/applications/io.github.hebikagi.hebikagi.desktop"
grep -qx 'Categories=Game;X-EducationalGame;' "$share/applications/io.github.hebikagi.hebikagi.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/io.github.hebikagi.hebikagi.metainfo.xml"

# width and height from a PNG's header
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for s in 16 32 48 64 128 256; do
  icon=$share/icons/hicolor/${s}x${s}/apps/hebikagi.png
  [ "$(png_size "$icon")" = "${s}x${s}" ] || { echo "FAIL: $icon is not ${s}x${s}"; exit 1; }
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/hebikagi.svg"
[ "$(png_size "$share/hebikagi/icon/hebikagi-128.png")" = "128x128" ]
test -s "$share/man/man6/hebikagi.6"
test -s "$share/doc/hebikagi/LICENSE"

if strings -a "$stage/usr/bin/hebikagi" | grep -F -e "$source" -e "$build"; then
  echo "FAIL: the installed program names the source or build tree"
  exit 1
fi
sh "$(dirname "$0")/run_installed.sh" "$stage/usr/bin/hebikagi" "$stage/scratch"
echo "install check passed"
