#!/bin/sh
# deb_check.sh SOURCE_DIR WORK_DIR: builds the Debian package as a packager
# would (the "package" preset: release build, /usr, binary in games/, data in
# share/games; warnings are errors here) and checks the package: its
# dependencies, its file list, the hardening of the program, no build path
# in it, and that the unpacked program finds its data relative to itself.
set -eu
source=$1
work=$2
for tool in cpack dpkg-deb dpkg-shlibdeps readelf strings; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
cd "$source"
cmake --preset package -B "$work" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$work" -j 2
(cd "$work" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/hebikagi_1.6.1_*.deb)
echo "package: $deb"

fail() { echo "FAIL: $*"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libgtk-3-0 libcurl4 libfontconfig1 libc6 fonts-ipafont-gothic; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section is not games"

list=$work/files.txt
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$list"
for f in /usr/games/hebikagi \
         /usr/share/games/hebikagi/images/logo.bmp /usr/share/games/hebikagi/images/title.bmp \
         /usr/share/games/hebikagi/sounds/he.wav /usr/share/games/hebikagi/sounds/mokugyo.wav \
         /usr/share/games/hebikagi/icon/hebikagi-128.png \
         /usr/share/applications/io.github.hebikagi.hebikagi.desktop \
         /usr/share/metainfo/io.github.hebikagi.hebikagi.metainfo.xml \
         /usr/share/icons/hicolor/16x16/apps/hebikagi.png /usr/share/icons/hicolor/32x32/apps/hebikagi.png \
         /usr/share/icons/hicolor/48x48/apps/hebikagi.png /usr/share/icons/hicolor/64x64/apps/hebikagi.png \
         /usr/share/icons/hicolor/128x128/apps/hebikagi.png /usr/share/icons/hicolor/256x256/apps/hebikagi.png \
         /usr/share/icons/hicolor/scalable/apps/hebikagi.svg \
         /usr/share/man/man6/hebikagi.6 /usr/share/doc/hebikagi/LICENSE; do
  grep -qx "$f" "$list" || fail "$f is not in the package"
done
! grep -q '^/usr/bin/hebikagi$' "$list" || fail "the game is in /usr/bin, not /usr/games"
! grep -v '^/usr/' "$list" | grep -v '^/$' | grep -q . || fail "files outside /usr: $(grep -v '^/usr/' "$list")"
! grep -q 'phrase-dump\|phrase-gen\|romaji-replay\|/include/\|\.a$' "$list" || fail "developer files in the package"
! grep -q 'hebikagi-ranking' "$list" || fail "the ranking service is in the game's package"
! echo "$depends" | grep -q 'libmicrohttpd\|libpq\|libsqlite' || fail "the game depends on the service's libraries"

# The ranking service comes in a package of its own, the program in bin/.
service=$(ls "$work"/hebikagi-ranking_1.6.1_*.deb)
echo "service package: $service"
dpkg-deb -c "$service" | awk '{print $6}' | sed 's|^\./|/|' > "$work/service-files.txt"
for f in /usr/bin/hebikagi-ranking /usr/lib/systemd/system/hebikagi-ranking.service \
         /usr/lib/systemd/system/hebikagi-ranking@.service; do
  grep -qx "$f" "$work/service-files.txt" || fail "$f is not in the service package"
done
dpkg-deb -f "$service" Depends | grep -q libmicrohttpd || fail "the service package lacks its libmicrohttpd dependency"
dpkg-deb --fsys-tarfile "$service" | tar -xO ./usr/lib/systemd/system/hebikagi-ranking.service |
  grep -q '^ExecStart=/usr/bin/hebikagi-ranking ' || fail "the unit does not start /usr/bin/hebikagi-ranking"

root=$work/unpacked
dpkg-deb -x "$deb" "$root"
game=$root/usr/games/hebikagi
readelf -h "$game" | grep -q 'Type: *DYN' || fail "not a position-independent executable"
readelf -lW "$game" | grep -q GNU_RELRO || fail "no RELRO segment"
readelf -dW "$game" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "RELRO is not full (no BIND_NOW)"
readelf --dyn-syms -W "$game" | grep -q __stack_chk_fail || fail "no stack protector"
readelf --dyn-syms -W "$game" | grep -Eq '__[a-z]+_chk' || fail "no _FORTIFY_SOURCE checks"
if strings -a "$game" | grep -F -e "$source" -e "$work"; then fail "the program names the source or build tree"; fi
[ "$("$game" --version)" = "hebikagi 1.6.1" ] || fail "--version"
sh "$(dirname "$0")/run_installed.sh" "$game" "$work/scratch"
echo "package check passed"
